#!/bin/bash
echo "run: the tool's window is not there yet; see the open issues." >&2
exit 1
