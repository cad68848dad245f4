//go:build !(linux && arm)

package brindlecast

// processor returns nil: on every other system, the build's GOOS and GOARCH
// tell all that the executable needs.
func processor() error {
	return nil
}
