// The test of a project that uses the module, which packaging/go/check
// builds for each system and runs there. It writes what it saw into the
// folder RESULTS for the check to compare, as output through wine is lost.
package consumer

import (
	"bytes"
	"errors"
	"fmt"
	"os"
	"os/exec"
	"path/filepath"
	"strconv"
	"testing"
	"time"

	"github.com/brindlecast/brindlecast-go"
)

var converter string

// save writes what the test saw into the folder RESULTS.
func save(name, text string) {
	if err := os.WriteFile(filepath.Join(os.Getenv("RESULTS"), name), []byte(text), 0o644); err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
}

// TestMain gets the path and puts its folder first on PATH once, before any
// test runs in parallel, as the README shows.
func TestMain(m *testing.M) {
	if os.Getenv("RESULTS") == "" {
		fmt.Fprintln(os.Stderr, "RESULTS names no folder for the results")
		os.Exit(1)
	}
	// Processes started together, with START_AT in Unix nanoseconds, ask
	// for the path at one moment, to race for the cache.
	if at, err := strconv.ParseInt(os.Getenv("START_AT"), 10, 64); err == nil {
		time.Sleep(time.Until(time.Unix(0, at)))
	}
	start := time.Now()
	path, err := brindlecast.Executable()
	save("took", strconv.FormatInt(time.Since(start).Nanoseconds(), 10))
	if err != nil {
		save("error", err.Error())
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
	save("path", path)
	converter = path
	os.Setenv("PATH", filepath.Dir(path)+string(os.PathListSeparator)+os.Getenv("PATH"))
	os.Exit(m.Run())
}

// command runs the executable at path, through BRINDLECAST_EMULATOR, such as
// qemu-aarch64, where the kernel cannot.
func command(path string, args ...string) *exec.Cmd {
	if emulator := os.Getenv("BRINDLECAST_EMULATOR"); emulator != "" {
		return exec.Command(emulator, append([]string{path}, args...)...)
	}
	return exec.Command(path, args...)
}

func TestExecutable(t *testing.T) {
	t.Parallel()
	results := os.Getenv("RESULTS")
	if output, err := command(converter, "page.html", filepath.Join(results, "out.pdf")).CombinedOutput(); err != nil {
		t.Fatalf("%s: %v: %s", converter, err, output)
	}
	failed := command(converter, "page.html", filepath.Join(results, "nodir", "out.pdf"))
	var stderr bytes.Buffer
	failed.Stderr = &stderr
	var exit *exec.ExitError
	if err := failed.Run(); !errors.As(err, &exit) {
		t.Fatalf("%s with no folder for its output: %v", converter, err)
	}
	save("fail.status", strconv.Itoa(exit.ExitCode()))
	save("fail.err", stderr.String())
}

// With its folder first on PATH, code that runs brindlecast by name finds
// it, in tests that run in parallel.
func TestByName(t *testing.T) {
	t.Parallel()
	byName, err := exec.LookPath("brindlecast")
	if err != nil {
		t.Fatal(err)
	}
	save("byname", byName)
}

// A test that gave the cache a folder of its own, such as t.TempDir(), has
// it removed when it ends; a later call must still give the executable.
// The check names that folder in REMOVE.
func TestRemovedCache(t *testing.T) {
	removed := os.Getenv("REMOVE")
	if removed == "" {
		t.Skip("REMOVE names no folder to remove")
	}
	if err := os.RemoveAll(removed); err != nil {
		t.Fatal(err)
	}
	path, err := brindlecast.Executable()
	if err != nil {
		t.Fatal(err)
	}
	if output, err := command(path, "page.html", filepath.Join(os.Getenv("RESULTS"), "again.pdf")).CombinedOutput(); err != nil {
		t.Fatalf("%s: %v: %s", path, err, output)
	}
	save("again", path)
}
