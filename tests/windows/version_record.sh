# Sourced by the Windows tests: what version_record.exe prints for a program
# of version $1 (MAJOR.MINOR): the file version padded to four parts, the
# product version as written, one icon.
expected_version_record() {
    local major minor
    IFS=. read -r major minor _ <<<"$1"
    printf 'FileVersion=%s\nProductVersion=%s\nFixedFileVersion=%s\nIcons=1' \
        "$major.$minor.0.0" "$1" "$major.$minor.0.0"
}
