# fish completion for zedazur. The tool answers from its one table of
# commands and options (`zedazur complete -- WORD…`): commands, options and
# their values, the todos with their titles, history numbers; ":files" asks
# for file names.

function __zedazur_complete
    set -l words (commandline -opc)[2..-1] "$(commandline -ct)"
    set -l lines (zedazur complete -- $words 2>/dev/null)
    switch "$lines[1]"
        case ':files:*'
            # Files that match the pattern, and folders to look in.
            set -l pattern (string replace -r '^:files:' '' -- $lines[1])
            for path in (__fish_complete_path "$(commandline -ct)" | string replace -r '\t.*' '')
                string match -q -- '*/' $path; or string match -q -- $pattern $path; and echo $path
            end
        case ':files'
            __fish_complete_path "$(commandline -ct)"
        case '*'
            printf '%s\n' $lines
    end
end

complete -c zedazur -f -a '(__zedazur_complete)'
