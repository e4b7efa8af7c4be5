"""Conformance cases on which Wine and the Windows documentation disagree, by GoogleTest name.

Each case listed here still runs under Wine (tests/wine/conformance.py) and reports; it is
counted as a known divergence while it fails, and as a failure once it passes (Wine has caught
up, or the case changed: take it off the list). Every entry says what Windows is documented to
do, where that is written, and what Wine does instead. docs/windows-build.md keeps the same
table for readers.
"""

DIVERGENCES = {
}
