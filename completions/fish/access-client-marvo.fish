# access-client-marvo takes the options of access-client, whose file completes both.
source (status dirname)/access-client.fish
