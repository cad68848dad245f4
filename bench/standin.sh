#!/bin/sh
# A hand-written stand-in of the kind brindlecast replaces: copy a stored PDF.
stored="${0%/*}/../tests/data/placeholder.pdf"
cp -- "$stored" "$2"
