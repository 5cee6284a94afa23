# fish completion for TEVIGRAB, under its own name and as tevigrab.

# TEVIGRAB's options as argparse reads them.
set -g __tevigrab_options l/list d/disk= C/directory= e/extension= m/match=+ \
    k/keep-old-files O/to-stdout x/each t/test q/quiet jobs= j/sjis json disks c/create \
    r/append delete rename V/label= ignore-protection h/help version

# True when the token being completed is an image: the first operand, or any with -x,
# which may stand anywhere on the line.
function __tevigrab_wants_image
    set -l before (commandline -opc)
    # Fails too when the last word is an option still waiting for its value.
    argparse -i $__tevigrab_options -- $before[2..-1] 2>/dev/null
    or return 1
    set -q _flag_each
    and return 0
    test (count $argv) -eq 0
    and return 0
    set -l line (commandline -op)
    argparse -i $__tevigrab_options -- $line[2..-1] 2>/dev/null
    and set -q _flag_each
end

# The images and the archives they come in first (their extensions in any case), then the
# folders they may lie in, then every other file.
function __tevigrab_images
    set -l paths (complete -C"__fish_command_without_completions "(commandline -ct))
    string match -rei -- '\.(?:d88|d77|88d|zip|7z|lzh|lha|rar|cab|tar|tgz|tar\.gz|tbz2|tar\.bz2|txz|tar\.xz)$' $paths
    string match -re -- '/$' $paths
    string match -rvi -- '\.(?:d88|d77|88d|zip|7z|lzh|lha|rar|cab|tar|tgz|tar\.gz|tbz2|tar\.bz2|txz|tar\.xz)$|/$' $paths
end

set -l tevigrab -c tevigrab -c TEVIGRAB
complete $tevigrab -f
complete $tevigrab -n __tevigrab_wants_image -k -a '(__tevigrab_images)'
complete $tevigrab -s l -l list -d 'list the files without writing them'
complete $tevigrab -s d -l disk -x -a '(seq 0 63)' -d 'read disk N of the image (0 to 63)'
complete $tevigrab -s C -l directory -x -a '(__fish_complete_directories (commandline -ct))' \
    -d 'write the files into DIR, made if it is missing'
complete $tevigrab -s e -l extension -x -d 'only the files with the extension EXT'
complete $tevigrab -s m -l match -x -d 'only the files whose name matches PATTERN'
complete $tevigrab -s k -l keep-old-files -d 'leave every file already in the directory as it is'
complete $tevigrab -s O -l to-stdout -d "write the files' bytes to standard output"
complete $tevigrab -s x -l each -d 'extract every image given into a directory of its own'
complete $tevigrab -s t -l test -d 'check the images: write nothing, print only what is wrong'
complete $tevigrab -s q -l quiet -d 'print only errors, warnings and the summary line'
complete $tevigrab -l jobs -x -d 'with -x, extract N images at once'
complete $tevigrab -s j -l sjis -d 'read the names on the disk as Shift_JIS'
complete $tevigrab -l json -d 'write a catalogue in JSON instead of the report'
complete $tevigrab -l disks -d 'list the disks of the image instead'
complete $tevigrab -s c -l create -d 'make a new image with the files given'
complete $tevigrab -s r -l append -d 'add the files given to the image'
complete $tevigrab -l delete -d 'delete the files so named from the image'
complete $tevigrab -l rename -d 'rename a file on the disk: IMAGE OLD NEW'
complete $tevigrab -s V -l label -x -d "with --create, the disk's name"
complete $tevigrab -l ignore-protection -d 'change a disk marked write-protected all the same'
complete $tevigrab -s h -l help -d 'show the help'
complete $tevigrab -l version -d 'show the version'
