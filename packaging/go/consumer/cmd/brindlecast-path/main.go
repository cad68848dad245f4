// Command brindlecast-path prints the path that brindlecast.Executable
// gives, or its error and status 1: the smallest program that links the
// module, which packaging/go/check builds for each system.
package main

import (
	"fmt"
	"os"

	"github.com/brindlecast/brindlecast-go"
)

func main() {
	path, err := brindlecast.Executable()
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
	fmt.Println(path)
}
