package brindlecast

import (
	"fmt"
	"syscall"
)

// processor returns an error on a processor older than the ARMv6 that the
// linux/arm executable is built for, where it would stop at its first
// newer instruction: uname -m names the architecture, armv5tel for an
// ARMv5, armv6l and up for those it runs on. A build for GOARM=5 runs on
// all of them, so only the machine can tell.
func processor() error {
	var names syscall.Utsname
	if syscall.Uname(&names) != nil {
		return nil
	}
	machine := make([]byte, 0, len(names.Machine))
	for _, c := range names.Machine {
		if c == 0 {
			break
		}
		machine = append(machine, byte(c))
	}
	if len(machine) > 4 && string(machine[:4]) == "armv" && machine[4] >= '0' && machine[4] < '6' {
		return fmt.Errorf("brindlecast: no executable for linux/arm on %s; this module's needs ARMv6 or newer", machine)
	}
	return nil
}
