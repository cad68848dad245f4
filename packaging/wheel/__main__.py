"""python -m brindlecast IN OUT: runs the executable with the arguments given."""

import os
import subprocess
import sys

from . import executable

if sys.platform == "win32":
    sys.exit(subprocess.call([executable(), *sys.argv[1:]]))
os.execv(executable(), ["brindlecast", *sys.argv[1:]])
