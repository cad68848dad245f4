// Command modzip writes the zip archive of a module version, as the go
// command and module proxies make it, from the module's folder.
//
// Usage: modzip MODULE VERSION FOLDER ZIP
package main

import (
	"fmt"
	"os"

	"golang.org/x/mod/module"
	"golang.org/x/mod/zip"
)

func main() {
	if len(os.Args) != 5 {
		fmt.Fprintln(os.Stderr, "usage: modzip MODULE VERSION FOLDER ZIP")
		os.Exit(2)
	}
	if err := create(module.Version{Path: os.Args[1], Version: os.Args[2]}, os.Args[3], os.Args[4]); err != nil {
		fmt.Fprintln(os.Stderr, "modzip:", err)
		os.Exit(1)
	}
}

func create(version module.Version, folder, name string) error {
	out, err := os.Create(name)
	if err != nil {
		return err
	}
	err = zip.CreateFromDir(out, version, folder)
	if closeErr := out.Close(); err == nil {
		err = closeErr
	}
	return err
}
