# fish completion for quorlin: its options. It takes no file on its command
# line (it compiles News.TXT of the current directory, and other arguments
# are ignored), so file names are offered only for the FILE of --html,
# --utf8 and --css.
complete -c quorlin -f
complete -c quorlin -s h -l help -d 'Show the help and exit'
complete -c quorlin -s V -l version -d 'Show the version and exit'
complete -c quorlin -l check -d 'Compile without writing News.Ans: status 1 if text would be lost'
complete -c quorlin -l atomic -d 'Replace News.Ans in one step, once the compile has succeeded and lost no text'
complete -c quorlin -l html -r -F -d 'Also write the news as a web page to FILE'
complete -c quorlin -l title -x -d "The web page's title"
complete -c quorlin -l lang -x -d "The web page's language, as HTML names it"
complete -c quorlin -l css -r -F -d 'A style sheet of your own, put into the web page'
complete -c quorlin -l utf8 -r -F -d 'Also write the news as UTF-8 text with ANSI colours to FILE'
complete -c quorlin -l board -x -a 'plain synchronet' -d 'The pause code of the board that shows News.Ans'
complete -c quorlin -l preview -d 'Show News.Ans page by page as a caller sees it'
