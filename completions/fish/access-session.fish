# access-session: the access client's session without a window
complete -c access-session -f
complete -c access-session -s h -l help -d 'Show the usage and exit'
complete -c access-session -l version -d 'Show the version and exit'
complete -c access-session -l dir -x -a '(__fish_complete_directories (commandline -ct))' -d 'Folder of cln.ini and history.ini'
complete -c access-session -l edition -x -a "client\t'Current edition' marvo\t'Legacy edition'" -d 'Whose settings are read'
complete -c access-session -l direction -x -a 'local city world' -d 'Traffic direction to log in with'
complete -c access-session -l once -d 'Log in, print the first statistics, log out'
complete -c access-session -l json -d 'Print each event as JSON'
complete -c access-session -l verbose -d 'Print trace lines on the standard error'
complete -c access-session -l check -d 'Check the settings, without logging in'
complete -c access-session -l status -d "Print the status of the folder's session"
complete -c access-session -l watch -d 'Print the status at each change'
