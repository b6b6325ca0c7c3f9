# access-client-setup: sets up a folder's cln.ini for the access client
complete -c access-client-setup -f
complete -c access-client-setup -s h -l help -d 'Show the usage and exit'
complete -c access-client-setup -l version -d 'Show the version and exit'
complete -c access-client-setup -l dir -x -a '(__fish_complete_directories (commandline -ct))' -d 'Folder to set up'
complete -c access-client-setup -l edition -x -a "client\t'Current edition' marvo\t'Legacy edition'" -d 'Whose settings'
complete -c access-client-setup -l server -x -d 'Access server, ADDRESS:PORT'
complete -c access-client-setup -l login -x -d 'Login'
# - is the standard input.
complete -c access-client-setup -l password-file -r -F -a "-\t'Standard input'" -d 'File whose first line is the password'
complete -c access-client-setup -l direction -x -a "local city world none\t'No connection at start'" -d 'Connect at start in this direction'
complete -c access-client-setup -l connect-at-start -d 'Connect at start (marvo)'
complete -c access-client-setup -l auto-connect -x -a "0\tlocal 1\tcity 2\tworld" -d 'Connect at start, direction by index'
complete -c access-client-setup -l keep-conn -d 'Restart a lost connection by itself'
