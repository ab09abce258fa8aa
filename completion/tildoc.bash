# bash completion for tildoc: subcommands, their options, and file names
# filtered by what each subcommand reads.

# Files of one kind, and directories to go on into:
#   text      documents to build (anything but executables and pictures)
#   document  what view and run show: a text file or an executable
#   program   executables only
#   any       any file
_tildoc_files() {
  local kind=$1 cur=$2 name
  compopt -o filenames 2>/dev/null
  while IFS= read -r name; do
    if [ ! -d "$name" ]; then
      case $kind:${name,,} in
        text:*.exe | text:*.com | text:*.png | text:*.html) continue ;;
        program:*.exe | program:*.com) ;;
        program:*) continue ;;
      esac
    fi
    COMPREPLY+=("$name")
  done < <(compgen -f -- "$cur")
}

_tildoc() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local command="" i
  COMPREPLY=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -*) ;;
      *) command=${COMP_WORDS[i]} && break ;;
    esac
  done

  local subcommands="build check run view extract info pages render help version"

  # One line per subcommand: its options, then the kind of file it reads.
  # Every subcommand that reads a document takes how a text is read.
  local text="--cp437 --tabs --replace --ansi --art-format --plain --encoding --overstrike --wrap --form-feed"
  local options files
  case $command in
    "")
      if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--help --version" -- "$cur")
      else
        mapfile -t COMPREPLY < <(compgen -W "$subcommands" -- "$cur")
      fi
      return
      ;;
    build) options="-o --output --title --notice --split --html --strict -q --quiet $text" files=text ;;
    check) options="--format $text" files=text ;;
    run) options="--keys --attrs --cursor --allow-commands --mode --title $text" files=document ;;
    view) options="--watch --pager-keys --restore-screen --strict --allow-commands --mode --title $text" files=document ;;
    extract) options="-o --output --cp437 --plain --crlf --title --notice" files=program ;;
    info) options="--format --title $text" files=document ;;
    pages) options="--keys --attrs --allow-commands --mode --title $text" files=document ;;
    render) options="-o --output --keys --pages --all --format --scale --cursor --allow-commands --mode --title $text" files=document ;;
    help) options="" files=subcommand ;;
    version) options="" files="" ;;
    *) return ;;
  esac

  # Options that take a value.
  case $prev in
    -o | --output | --notice)
      _tildoc_files any "$cur"
      return
      ;;
    --format)
      if [ "$command" = render ]; then
        mapfile -t COMPREPLY < <(compgen -W "png ans" -- "$cur")
      else
        mapfile -t COMPREPLY < <(compgen -W "text json" -- "$cur")
      fi
      return
      ;;
    --art-format)
      mapfile -t COMPREPLY < <(compgen -W "ans pcb bin xb" -- "$cur")
      return
      ;;
    --title)
      # extract's --title is a flag; elsewhere it takes a text.
      [ "$command" = extract ] || return
      ;;
    --encoding)
      mapfile -t COMPREPLY < <(compgen -W "latin1 cp1252 cp850 cp437 utf-16 utf-16le utf-16be" -- "$cur")
      return
      ;;
    --overstrike)
      mapfile -t COMPREPLY < <(compgen -W "colour strip" -- "$cur")
      return
      ;;
    --form-feed)
      mapfile -t COMPREPLY < <(compgen -W "keep page" -- "$cur")
      return
      ;;
    --tabs | --mode | --keys | --scale) return ;;
  esac

  if [[ $cur == -* || -z $files ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options --help" -- "$cur")
  elif [ "$files" = subcommand ]; then
    mapfile -t COMPREPLY < <(compgen -W "$subcommands" -- "$cur")
  else
    _tildoc_files "$files" "$cur"
  fi
}

complete -F _tildoc tildoc
