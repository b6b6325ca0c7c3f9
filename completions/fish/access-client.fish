# access-client and access-client-marvo: the windows take the same options, their own and
# Qt's display options, which take one dash.
for command in access-client access-client-marvo
    complete -c $command -f
    complete -c $command -s h -l help -d 'Show the usage and exit'
    complete -c $command -l version -d 'Show the version and exit'
    complete -c $command -o platform -x -a 'xcb wayland offscreen' -d "Qt's platform plugin"
    complete -c $command -o display -x -d 'X display to open'
    complete -c $command -o style -x -a 'Fusion Windows' -d "Qt's widget style"
end
