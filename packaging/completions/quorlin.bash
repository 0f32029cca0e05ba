# bash completion for quorlin: its options. It takes no file on its command
# line (it compiles News.TXT of the current directory, and other arguments
# are ignored), so no file names are offered.
_quorlin() {
  COMPREPLY=()
  mapfile -t COMPREPLY < <(compgen -W '--help --version --check --atomic -h -V' -- "${COMP_WORDS[COMP_CWORD]}")
}
complete -F _quorlin quorlin
