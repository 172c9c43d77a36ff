"""The failure that the Python test scripts report: a check that does not hold raises CheckFailed
with its message, and the script's main loop prints it and fails."""


class CheckFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CheckFailed(message)
