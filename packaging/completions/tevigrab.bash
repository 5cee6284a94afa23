# bash completion for TEVIGRAB, under its own name and as tevigrab. It reads the command
# line as TEVIGRAB does (options anywhere, bundles such as -ld1, --disk=1, "--" ending the
# options) and needs nothing from the bash-completion package.

# Prints the files that may be a D88 image under the typed path, one a line: the images
# (.d88, .d77, .88d, letters in any case), the archives they may come in, and the folders
# they may lie in; every file when none of those matches.
_tevigrab_images() {
    local path home_path
    local -a images=() files=()
    while IFS= read -r path; do
        files+=("$path")
        home_path=${path/#\~/$HOME}
        if [[ -d $home_path ]]; then
            images+=("$path")
        else
            case ${path,,} in
                *.d88 | *.d77 | *.88d | *.zip | *.7z | *.lzh | *.lha | *.rar | *.cab | *.tar | \
                    *.tgz | *.tar.gz | *.tbz2 | *.tar.bz2 | *.txz | *.tar.xz) images+=("$path") ;;
            esac
        fi
    done < <(compgen -f -- "$1")
    if ((${#images[@]})); then
        printf '%s\n' "${images[@]}"
    elif ((${#files[@]})); then
        printf '%s\n' "${files[@]}"
    fi
}

_tevigrab() {
    local options='-l --list -d --disk -C --directory -e --extension -m --match
        -k --keep-old-files -O --to-stdout -x --each -t --test -q --quiet --jobs
        -j --sjis --json --disks -c --create -r --append --delete --rename -V --label
        --ignore-protection -h --help --version --'
    # bash splits words at '=' (--disk=1 comes as --disk, = and 1): the words are put
    # back together as the program sees them.
    local -a words=()
    local i cword=0 word
    for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
        word=${COMP_WORDS[i]}
        if ((${#words[@]} > 1)) && [[ $word == = || ${COMP_WORDS[i - 1]} == = ]]; then
            words[-1]+=$word
        else
            words+=("$word")
        fi
        ((i == COMP_CWORD)) && cword=$((${#words[@]} - 1))
    done
    local cur=${words[cword]}
    # What of cur stands in earlier words of bash's, and so must not be in the replies.
    local typed=${COMP_WORDS[COMP_CWORD]}
    [[ $typed == = ]] && typed=
    local before=${cur%"$typed"}

    # One pass over the whole line: what the word at the cursor is (an option, the value of
    # one, or which operand), and whether -x makes every operand an image.
    local kind= option= value_of= ended= each= operands=0 letter j
    for ((i = 1; i < ${#words[@]}; i++)); do
        word=${words[i]}
        if [[ -n $value_of ]]; then
            ((i == cword)) && kind=value option=$value_of
            value_of=
            continue
        fi
        # "-" alone is standard input, but typed at the cursor it starts an option.
        if [[ -n $ended || $word != -?* && ! ($i == "$cword" && $word == -) ]]; then
            ((i == cword)) && kind=operand$operands
            ((i < cword)) && operands=$((operands + 1))
            continue
        fi
        ((i == cword)) && kind=option
        case $word in
            --) ended=1 ;;
            --disk | --directory | --extension | --match | --jobs | --label) ((i == cword)) || value_of=$word ;;
            --each) ((i == cword)) || each=1 ;;
            --*) ;;
            *)
                # A bundle: letters that take no value, perhaps ending in one that takes
                # the rest of the word or else the next word.
                for ((j = 1; j < ${#word}; j++)); do
                    letter=${word:j:1}
                    case $letter in
                        x) ((i == cword)) || each=1 ;;
                        [lkOjhtqcr]) ;;
                        [dCemV])
                            if ((j + 1 < ${#word})); then
                                ((i == cword)) && kind=glued option=${word:0:j+1}
                            elif ((i != cword)); then
                                value_of=-$letter
                            fi
                            break
                            ;;
                        *) break ;;
                    esac
                done
                ;;
        esac
    done

    # The value being typed and the option it belongs to.
    local value=$cur prefix=
    if [[ $kind == glued ]]; then
        prefix=$option
        value=${cur:${#prefix}}
        option=-${option: -1}
    elif [[ $kind == option && $cur == --*=* ]]; then
        option=${cur%%=*}
        prefix=$option=
        value=${cur#*=}
        kind=value
    fi

    local -a replies=()
    case $kind in
        option)
            mapfile -t replies < <(compgen -W "$options" -- "$cur")
            ;;
        value | glued)
            case $option in
                -d | --disk) mapfile -t replies < <(compgen -W "$(echo {0..63})" -- "$value") ;;
                -C | --directory)
                    mapfile -t replies < <(compgen -d -- "$value")
                    compopt -o filenames
                    ;;
            esac
            ;;
        operand*)
            if [[ -n $each || $kind == operand0 ]]; then
                mapfile -t replies < <(_tevigrab_images "$cur")
                compopt -o filenames
            fi
            ;;
    esac
    COMPREPLY=()
    for word in "${replies[@]}"; do
        word=$prefix$word
        COMPREPLY+=("${word#"$before"}")
    done
}

complete -F _tevigrab TEVIGRAB tevigrab
