#!/usr/bin/python3
# Prints what a screen reader finds on screen: one line per accessible that
# shows, "ROLE<TAB>NAME", for every application on the accessibility bus
# (Debian's python3-pyatspi; run with the system's python3).
import pyatspi


def walk(node):
    for child in node:
        if child is None:
            continue
        if child.getState().contains(pyatspi.STATE_SHOWING):
            print(f"{child.getRoleName()}\t{child.name}", flush=False)
        walk(child)


for application in pyatspi.Registry.getDesktop(0):
    if application is not None:
        walk(application)
