"""Walks the running window's accessibility tree over AT-SPI and checks that every control a
user can reach has a name of its own and a description. Usage: accessibility_check.py"""
import sys
import time

import pyatspi

# The controls, by the accessible name each must have.
EXPECTED = {
    "Folder of the mail files", "Browse…", "Search", "Start Bridge", "Stop Bridge",
    "Search in subdirs", "Stop on disconnect", "Mail server name",
    "Mail server address", "Network address", "User name", "Password", "Show password",
    "POP3 port", "Only this computer", "Also serve IMAP", "IMAP port", "Messages",
    "Process log",
}
# A combo box is named by its value on this platform; its label is told by a relation.
LABELLED = {"File type:"}
# What a user reaches with the keyboard or acts on.
CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_LIST_BOX,
}


def find_window(deadline):
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            for frame in app:
                if frame is not None and frame.name == "Vantrel Mailferry":
                    return frame
        time.sleep(0.2)
    return None


def controls(node):
    for child in node:
        if child is None:
            continue
        if child.getRole() in CONTROL_ROLES:
            yield child
        # A combo box's children are its popup list.
        if child.getRole() != pyatspi.ROLE_COMBO_BOX:
            yield from controls(child)


def labels_of(control):
    for relation in control.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                yield relation.getTarget(i).name


def main():
    # The limit only bounds a broken start; the verdict comes from the tree.
    frame = find_window(time.monotonic() + 120)
    if frame is None:
        print("the window never appeared on the accessibility bus")
        return 1
    problems = []
    named = set()
    labelled = set()
    for control in controls(frame):
        name = control.name.strip()
        role = control.getRoleName()
        if control.getRole() == pyatspi.ROLE_COMBO_BOX:
            found = set(labels_of(control)) & LABELLED
            if not found:
                problems.append(f"the {role} {name!r} has no label")
            if not control.description.strip():
                problems.append(f"the {role} {name!r} has no description")
            labelled |= found
            continue
        if not name or name == "Options":
            problems.append(f"a {role} has the name {control.name!r}")
            continue
        named.add(name)
        if name in EXPECTED and not control.description.strip():
            problems.append(f"{name} ({role}) has no description")
    for name in sorted(EXPECTED - named):
        problems.append(f"no control is named {name!r}")
    for label in sorted(LABELLED - labelled):
        problems.append(f"no combo box is labelled {label!r}")
    for problem in problems:
        print(problem)
    print(f"{len(named)} named controls and {len(labelled)} labelled combo box checked")
    return 1 if problems else 0


sys.exit(main())
