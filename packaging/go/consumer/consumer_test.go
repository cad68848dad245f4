// The test of a project that uses the module, which packaging/go/check
// builds for each system and runs there. It writes what it saw into the
// folder RESULTS for the check to compare, as output through wine is lost.
package consumer

import (
	"bytes"
	"errors"
	"os"
	"os/exec"
	"path/filepath"
	"strconv"
	"testing"
	"time"

	"github.com/brindlecast/brindlecast-go"
)

func TestExecutable(t *testing.T) {
	results := os.Getenv("RESULTS")
	if results == "" {
		t.Fatal("RESULTS names no folder for the results")
	}
	save := func(name, text string) {
		if err := os.WriteFile(filepath.Join(results, name), []byte(text), 0o644); err != nil {
			t.Fatal(err)
		}
	}
	// Processes started together, with START_AT in Unix nanoseconds, ask
	// for the path at one moment, to race for the cache.
	if at, err := strconv.ParseInt(os.Getenv("START_AT"), 10, 64); err == nil {
		time.Sleep(time.Until(time.Unix(0, at)))
	}
	start := time.Now()
	converter, err := brindlecast.Executable()
	save("took", strconv.FormatInt(time.Since(start).Nanoseconds(), 10))
	if err != nil {
		save("error", err.Error())
		t.Fatal(err)
	}
	save("path", converter)

	// BRINDLECAST_EMULATOR, such as qemu-aarch64, runs the executable where
	// the kernel cannot.
	command := func(args ...string) *exec.Cmd {
		if emulator := os.Getenv("BRINDLECAST_EMULATOR"); emulator != "" {
			return exec.Command(emulator, append([]string{converter}, args...)...)
		}
		return exec.Command(converter, args...)
	}
	if output, err := command("page.html", filepath.Join(results, "out.pdf")).CombinedOutput(); err != nil {
		t.Fatalf("%s: %v: %s", converter, err, output)
	}
	failed := command("page.html", filepath.Join(results, "nodir", "out.pdf"))
	var stderr bytes.Buffer
	failed.Stderr = &stderr
	var exit *exec.ExitError
	if err := failed.Run(); !errors.As(err, &exit) {
		t.Fatalf("%s with no folder for its output: %v", converter, err)
	}
	save("fail.status", strconv.Itoa(exit.ExitCode()))
	save("fail.err", stderr.String())

	// With its folder first on PATH, code that runs brindlecast by name
	// finds it.
	t.Setenv("PATH", filepath.Dir(converter)+string(os.PathListSeparator)+os.Getenv("PATH"))
	byName, err := exec.LookPath("brindlecast")
	if err != nil {
		t.Fatal(err)
	}
	save("byname", byName)
}
