# Sourced by a script that needs room for files of its own while it runs:
#   source scripts/work_folder.sh NAME
# sets `work` to a new folder under the temporary folder (TMPDIR when set)
# whose name starts with kez_NAME, and removes it whenever the script ends:
# at its end, on a failure, and on Ctrl-C or TERM, which then end the
# script with the signal's status.
work=$(mktemp -d --tmpdir "kez_$1.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
