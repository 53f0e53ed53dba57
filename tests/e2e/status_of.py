#!/usr/bin/python3
# Prints the status bar's text of the nuvak process PID, read through the desktop's
# accessibility bus as a screen reader reads it. Usage: status_of.py PID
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
        status = find(app, "Status")
        if status is None:
            break
        for child in status:
            if child is not None and child.getRoleName() == "label":
                print(child.name)
                return 0
    return 1


sys.exit(main())
