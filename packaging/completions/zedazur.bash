# bash completion for zedazur. The tool answers from its one table of
# commands and options (`zedazur complete -- WORD…`): commands, options and
# their values, the todos (the last listing's numbers and open todos' ids),
# history numbers; ":files" asks for file names.

_zedazur()
{
    local cur="${COMP_WORDS[COMP_CWORD]}"
    local IFS=$'\n'
    local candidates=($(zedazur complete -- "${COMP_WORDS[@]:1:COMP_CWORD}" 2>/dev/null | cut -f1))
    case "${candidates[0]}" in
        :files:*)
            COMPREPLY=($(compgen -f -X "!${candidates[0]#:files:}" -- "$cur") $(compgen -d -- "$cur")) ;;
        :files)
            COMPREPLY=($(compgen -f -- "$cur")) ;;
        *)
            COMPREPLY=($(compgen -W "${candidates[*]}" -- "$cur")) ;;
    esac
}

complete -o filenames -F _zedazur zedazur
