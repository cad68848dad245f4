#!/usr/bin/python3
"""A hand-written stand-in of the kind brindlecast replaces: write a stored PDF."""
import pathlib
import sys

stored = pathlib.Path(__file__).resolve().parent.parent / "tests" / "data" / "placeholder.pdf"
pathlib.Path(sys.argv[2]).write_bytes(stored.read_bytes())
