#!/usr/bin/python3
# Prints what the nuvak process PID shows now, read through the desktop's accessibility bus as a
# screen reader reads it: "status", the status bar's text; "transcript", the transcript's lines,
# one a line. Usage: accessible_text.py PID status|transcript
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


def status_text(status):
    for child in status:
        if child is not None and child.getRoleName() == "label":
            return child.name
    return None


def transcript_text(transcript):
    text = transcript.queryText()
    return text.getText(0, text.characterCount)


READERS = {"status": ("Status", status_text), "transcript": ("Transcript", transcript_text)}


def main():
    pid = int(sys.argv[1])
    name, read = READERS[sys.argv[2]]
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.get_process_id() != pid:
            continue
        control = find(app, name)
        if control is None:
            break
        shown = read(control)
        if shown is None:
            break
        print(shown)
        return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
