"""Conformance cases on which Wine and the Windows documentation disagree, by GoogleTest name.

Each case listed here still runs under Wine (tests/wine/conformance.py) and reports; it is
counted as a known divergence while it fails, and as a failure once it passes (Wine has caught
up, or the case changed: take it off the list). Every entry says what Windows is documented to
do, where that is written, and what Wine does instead. docs/windows-build.md keeps the same
table for readers.
"""

# case name: (what Windows is documented to do, the source, what Wine 8.0 does instead)
DIVERGENCES = {
    "Registry.BothViewFlagsTogetherAreRefused": (
        "KEY_WOW64_64KEY and KEY_WOW64_32KEY together fail with ERROR_INVALID_PARAMETER",
        "learn.microsoft.com/windows/win32/winprog64/accessing-an-alternate-registry-view",
        "RegOpenKeyExA and RegCreateKeyExA accept both and succeed"),
    "Registry.StringsStoredWithoutTheirNulAreReadWithout": (
        "REG_SZ data is answered as stored: it may lack its terminating NUL",
        "learn.microsoft.com/windows/win32/api/winreg/nf-winreg-regqueryvalueexa (Remarks)",
        "RegQueryValueExA adds a NUL to \"abc\" stored without one and answers 4 bytes"),
}
