#!/usr/bin/python3
# Another calendar app on the same CalDAV server, through Debian's
# python3-caldav: what the sync tests and benchmark use to change a list
# behind our back and to look at what we wrote.
#
#   caldav-other-app.py URL USER PASSWORD
# reads one command a line, a JSON array of strings, and answers each with
# one line, {"output": ...} or {"error": "..."}:
#   ["make-list", NAME]              a VTODO calendar; its URL
#   ["add", LIST, VCALENDAR]         saves the todo
#   ["todos", LIST]                  [{"url", "uid", "ical"}]
#   ["set", LIST, UID, NAME, VALUE]  sets a property, replacing it
#   ["set", LIST, UID, NAME, VALUE, LAST-MODIFIED]
#                                    and LAST-MODIFIED (YYYYMMDDTHHMMSSZ)
#   ["delete", LIST, UID]
# The server's certificate is not checked: the tests trust it by fingerprint.
import json
import sys

import caldav
import icalendar
import urllib3

urllib3.disable_warnings(urllib3.exceptions.InsecureRequestWarning)

url, user, password = sys.argv[1:4]
client = caldav.DAVClient(url=url, username=user, password=password, ssl_verify_cert=False)


def todo(list_url, uid):
    for found in client.calendar(url=list_url).todos(include_completed=True):
        if str(found.icalendar_component.get("uid")) == uid:
            return found
    raise LookupError("no todo with UID " + uid)


def run(command, *arguments):
    if command == "make-list":
        return str(client.principal().make_calendar(name=arguments[0], supported_calendar_component_set=["VTODO"]).url)
    if command == "add":
        client.calendar(url=arguments[0]).save_todo(ical=arguments[1])
        return None
    if command == "todos":
        return [{"url": str(found.url), "uid": str(found.icalendar_component.get("uid")), "ical": found.data}
                for found in client.calendar(url=arguments[0]).todos(include_completed=True)]
    if command == "set":
        found = todo(arguments[0], arguments[1])
        component = found.icalendar_component
        component.pop(arguments[2], None)
        component.add(arguments[2], arguments[3])
        if len(arguments) > 4:
            component.pop("LAST-MODIFIED", None)
            component.add("LAST-MODIFIED", icalendar.vDatetime.from_ical(arguments[4]))
        found.save()
        return None
    if command == "delete":
        todo(arguments[0], arguments[1]).delete()
        return None
    raise ValueError("unknown command " + command)


for line in sys.stdin:
    try:
        answer = {"output": run(*json.loads(line))}
    except Exception as error:  # every failure goes back to the test
        answer = {"error": f"{type(error).__name__}: {error}"}
    print(json.dumps(answer), flush=True)
