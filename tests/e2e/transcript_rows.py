#!/usr/bin/python3
# Prints the lines that the transcript of the nuvak process PID shows now, one a line, read
# through the desktop's accessibility bus as a screen reader reads them.
# Usage: transcript_rows.py PID
import sys

import pyatspi


def find(node, want):
    try:
        if node.name == want:
            return node
        for child in node:
            if child is not None:
                found = find(child, want)
                if found is not None:
                    return found
    except Exception:
        pass
    return None


def main():
    pid = int(sys.argv[1])
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.get_process_id() != pid:
            continue
        transcript = find(app, "Transcript")
        if transcript is None:
            break
        text = transcript.queryText()
        print(text.getText(0, text.characterCount))
        return 0
    return 1


sys.exit(main())
