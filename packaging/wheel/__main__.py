"""python -m brindlecast IN OUT: runs the executable with the arguments given."""

import os
import subprocess
import sys

from . import executable

try:
    path = executable()
except FileNotFoundError as error:
    # A command line wants the one line that says what to do, not a traceback.
    sys.exit(str(error))
if sys.platform == "win32":
    sys.exit(subprocess.call([path, *sys.argv[1:]]))
os.execv(path, ["brindlecast", *sys.argv[1:]])
