# shellcheck shell=bash
# Sourced by packaging/oci/dist and check, from the top of the tree. Beside
# what their flags name, the container tools keep caches and locks of their
# own: as root, buildah and skopeo write a blob cache into
# /var/lib/containers, and buildah a lock into /etc/cni. They run here as an
# unprivileged user whose home, runtime and temporary folders are in one
# folder, which keeps all of that there, with a registries configuration
# that names no registry to search. It gives:
#
#   containers_in FOLDER     makes FOLDER the tools' own, and theirs to write
#   buildah, skopeo, umoci   the tools, run there; buildah keeps its images in
#                            FOLDER, in the vfs driver, which needs no mounts
#   image_platforms [FIELD...]
#                            the OCI platform of each Linux row of the table,
#                            then the FIELDs that scripts/platforms names,
#                            separated by "|"

as_user=()
containers_in() {
    containers=$1
    mkdir -p "$containers"/{home,run,tmp}
    chmod 0700 "$containers/run"
    printf 'unqualified-search-registries = []\n' >"$containers/registries.conf"
    if [[ $(id -u) == 0 ]]; then
        chown -R "$(id -u nobody):$(id -g nobody)" "$containers"
        as_user=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
    fi
}

contained() {
    "${as_user[@]}" env -i PATH="$PATH" HOME="$containers/home" TMPDIR="$containers/tmp" \
        XDG_CONFIG_HOME="$containers/home/.config" XDG_DATA_HOME="$containers/home/.local/share" \
        XDG_CACHE_HOME="$containers/home/.cache" XDG_RUNTIME_DIR="$containers/run" \
        CONTAINERS_REGISTRIES_CONF="$containers/registries.conf" "$@"
}

# Errors only: without ID ranges in /etc/subuid for the user, buildah warns
# at every call that it maps that user alone, which is all it needs.
buildah() {
    contained buildah --log-level error --root "$containers/storage" --runroot "$containers/run/storage" \
        --storage-driver vfs "$@"
}
skopeo() { contained skopeo "$@"; }
umoci() { contained umoci "$@"; }

# Docker's official images name 64-bit ARM linux/arm64/v8, with the
# variant, and so does this index. The 32-bit Arm build, for ARMv6, is
# linux/arm/v6, and linux/arm/v7 as well: a tool that looks for an ARMv7
# machine's own variant alone would find no image otherwise.
image_platforms() {
    local go rest variant variants
    scripts/platforms fields go "$@" | while IFS='|' read -r go rest; do
        [[ $go == linux/* ]] || continue
        case $go in
        */arm64) variants=(v8) ;;
        */arm) variants=(v6 v7) ;;
        *) variants=('') ;;
        esac
        for variant in "${variants[@]}"; do
            echo "$go${variant:+/$variant}${rest:+|$rest}"
        done
    done
}
