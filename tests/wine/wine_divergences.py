"""Conformance cases on which Wine and the Windows documentation disagree, by GoogleTest name,
and the cases that may skip under Wine.

Each case listed here still runs under Wine (tests/wine/conformance.py) and reports; it is
counted as a known divergence while it fails, and as a failure once it passes (Wine has caught
up, or the case changed: take it off the list). Every entry says what Windows is documented to
do, where that is written, and what Wine does instead. docs/windows-build.md keeps the same
table for readers.

A case that skips under Wine fails the run unless EXPECTED_SKIPS lists it with a part of the
reason it prints, and why that skip is expected.
"""

INI_BLACK_BOX = 'github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on Windows 10)'
GET_PROFILE_STRING = 'learn.microsoft.com/windows/win32/api/winbase/nf-winbase-getprivateprofilestringa'

# case name: (a part of the reason the case prints when it skips, why it skips under Wine)
EXPECTED_SKIPS = {
    "ShellFolderTest.MissingFolderIsMadeOnlyWhenAsked": (
        "AppData\\Roaming is there already",
        "the case needs a profile without AppData\\Roaming, and Wine makes that folder whenever a process "
        "starts: left out of the fresh drive C:'s profile, it is there again once the case's process runs"),
}

# case name: (what Windows is documented to do, the source, what Wine 8.0 does instead)
DIVERGENCES = {
    "CreateProcessTest.BareMzHeaderIsNoProgramOn64BitWindows": (
        "64-bit Windows runs no 16-bit program: starting one fails with ERROR_BAD_EXE_FORMAT",
        "learn.microsoft.com/windows/win32/winprog64/running-32-bit-applications",
        "in a prefix with wine32 (WoW64), CreateProcessA starts it as an MS-DOS program and succeeds"),
    "ComApartmentTest.ServerTypeNotRegisteredIsClassNotRegistered": (
        "REGDB_E_CLASSNOTREG (0x80040154) when the type of server asked for in CLSCTX is not registered",
        "learn.microsoft.com/windows/win32/api/combaseapi/nf-combaseapi-cocreateinstance (Return value)",
        "in a prefix with wine32 (WoW64), the shell link asked for as CLSCTX_LOCAL_SERVER gives "
        "REGDB_E_KEYMISSING (0x80040152)"),
    "Resources.LoadStringTruncatesToTheBufferAndTerminates": (
        "a string longer than the buffer is truncated and null-terminated: a buffer of 1 character receives the NUL alone",
        "learn.microsoft.com/windows/win32/api/winuser/nf-winuser-loadstringw (cchBufferMax)",
        "LoadStringW with cchBufferMax 1 answers 0 and leaves the buffer unwritten"),
    "Registry.BothViewFlagsTogetherAreRefused": (
        "KEY_WOW64_64KEY and KEY_WOW64_32KEY together fail with ERROR_INVALID_PARAMETER",
        "learn.microsoft.com/windows/win32/winprog64/accessing-an-alternate-registry-view",
        "RegOpenKeyExA and RegCreateKeyExA accept both and succeed"),
    "Registry.StringsStoredWithoutTheirNulAreReadWithout": (
        "REG_SZ data is answered as stored: it may lack its terminating NUL",
        "learn.microsoft.com/windows/win32/api/winreg/nf-winreg-regqueryvalueexa (Remarks)",
        "RegQueryValueExA adds a NUL to \"abc\" stored without one and answers 4 bytes"),
    "Rules/ProfileLayout.ReadsAsWindowsDoes/SemicolonStartsACommentLine": (
        "a line whose first non-blank character is ';' is a comment",
        'github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on Windows 10), documentation/Comments.md and GetPrivateProfileString.md',
        "';comment=hidden' is read as key ';comment'"),
    "Rules/ProfileLayout.ReadsAsWindowsDoes/IndentedSemicolonStartsACommentLine": (
        "a line whose first non-blank character is ';' is a comment, blanks before it or not",
        'github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on Windows 10), documentation/Comments.md and GetPrivateProfileString.md',
        "'   ; indented=hidden' is read as key '; indented'"),
    "Rules/ProfileLayout.ReadsAsWindowsDoes/MissingBracketEndsTheNameAtTheLineEnd": (
        "a section line without ']' ends its name at the line end",
        'github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on Windows 10), documentation/Comments.md and GetPrivateProfileString.md',
        "'[open' without ']' names no section"),
    "ProfileRead.CutValueLeavesMoreData": (
        'a value cut to nSize - 1 leaves ERROR_MORE_DATA',
        INI_BLACK_BOX,
        'the last error stays ERROR_SUCCESS, or untouched with no buffer'),
    "ProfileRead.Utf8BomSpoilsTheFirstLine": (
        'a UTF-8 byte order mark is not understood and spoils the first line',
        'github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on Windows 10)',
        'skips the byte order mark'),
    "ProfileWrite.CreatesTheFileAndReportsFileNotFound": (
        'a write that creates the file succeeds with last error ERROR_FILE_NOT_FOUND',
        INI_BLACK_BOX,
        'leaves ERROR_SUCCESS'),
    "ProfileWrite.ReadOnlyFileIsNotWritten": (
        'a read-only file is not written (FILE_ATTRIBUTE_READONLY: applications cannot write to it)',
        'learn.microsoft.com/windows/win32/fileio/file-attribute-constants',
        'running as root, writes the read-only file'),
    "ProfileWrite.NewSectionInAUtf16FileFollowsABlankLine": (
        'a UTF-16LE file stays UTF-16LE and a new section follows a blank line',
        INI_BLACK_BOX,
        'adds no blank line before the new section'),
    "ShellFileOperationTest.SourceHeldWithoutReadSharingStopsTheCopy": (
        "a file held open without FILE_SHARE_READ cannot be opened for reading, so it is not copied",
        "learn.microsoft.com/windows/win32/fileio/creating-and-opening-files (sharing rules)",
        "SHFileOperationA copies it and reports success"),
    "ShellFileOperationTest.NoRecursionStaysAtTheFirstLevel": (
        "FOF_NORECURSION: only the local folder, no recursion into subfolders",
        "learn.microsoft.com/windows/win32/api/shellapi/ns-shellapi-shfileopstructa (fFlags)",
        "copies and deletes subfolders as well"),
    "ShellFileOperationTest.DeleteStopsAtAFileHeldWithoutDeleteSharing": (
        "a file held open without FILE_SHARE_DELETE cannot be deleted, so the delete stops there and reports it",
        "learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-deletefilea (Remarks)",
        "removes the tree and reports no aborted operation"),
    "InternetTest.QueryStatusTextNeedsRoomForItsNul": (
        "a text buffer too small for the string and its NUL fails with ERROR_INSUFFICIENT_BUFFER, the length set to the size needed, NUL included",
        "learn.microsoft.com/windows/win32/wininet/appendix-b-using-buffers; nf-wininet-httpqueryinfoa (lpdwBufferLength)",
        "HttpQueryInfoA answers TRUE for \"404\" in a 3-byte buffer and sets the length to 0xFFFFFFFF"),
    "InternetTest.StallInMidBodyTimesOut": (
        "the receive time-out bounds the wait for data on the connection (a socket receive), so a body that stalls fails the read with ERROR_INTERNET_TIMEOUT",
        "learn.microsoft.com, HKLMReceiveTimeOut (microsoft-windows-ie-clientnetworkprotocolimplementation); wininet-errors (ERROR_INTERNET_TIMEOUT)",
        "InternetReadFile waits out the 20 s stall despite INTERNET_OPTION_RECEIVE_TIMEOUT 500 ms, then ends the body with TRUE and 0 bytes"),
    "InternetTest.TimeoutOptionOfTheWrongLengthIsRefused": (
        "an option of the wrong length fails with ERROR_INTERNET_BAD_OPTION_LENGTH",
        "learn.microsoft.com/windows/win32/wininet/wininet-errors (ERROR_INTERNET_BAD_OPTION_LENGTH)",
        "InternetSetOptionA accepts INTERNET_OPTION_RECEIVE_TIMEOUT with a length of 2"),
    "InternetTest.UnclosedAddressBracketIsAnInvalidUrl": (
        "a URL whose IP literal lacks its ']' is invalid: ERROR_INTERNET_INVALID_URL",
        "learn.microsoft.com/windows/win32/wininet/wininet-errors (ERROR_INTERNET_INVALID_URL); RFC 3986 3.2.2 (IP-literal)",
        "InternetOpenUrlA looks the text up as a name: ERROR_INTERNET_NAME_NOT_RESOLVED"),
    "InternetTest.RedirectLimitIsFive": (
        "redirects are followed five times; the sixth fails with ERROR_HTTP_REDIRECT_FAILED",
        "learn.microsoft.com/windows/win32/wininet/wininet-errors (ERROR_HTTP_REDIRECT_FAILED: default is five attempts)",
        "follows six redirects and succeeds"),
    "InternetTlsTest.CertificateErrorsFailTheOpen": (
        "an unknown authority fails the open with ERROR_INTERNET_INVALID_CA, a host name the certificate does not hold with ERROR_INTERNET_SEC_CERT_CN_INVALID",
        "learn.microsoft.com/windows/win32/wininet/wininet-errors",
        "both fail with ERROR_INTERNET_SEC_CERT_REV_FAILED (12057)"),
    "InternetTlsTest.RedirectsBetweenSchemes": (
        "a redirect from https to http is detected unless INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP is given",
        "learn.microsoft.com/windows/win32/api/wininet/nf-wininet-internetopenurla (INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP); wininet-errors (ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR)",
        "follows it without the flag and succeeds"),
    "Requests/ShellFileOperationRefusal.FailsAndDoesNothing/CopyOntoItself": (
        "copying a file onto itself fails: a nonzero result (the page's table of legacy codes names DE_SAMEFILE 0x71 for it)",
        "learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shfileoperationa (Return value)",
        "answers 0, and copies nothing"),
    "Requests/ShellFileOperationRefusal.FailsAndDoesNothing/FolderIntoItself": (
        "copying a folder into its own subfolder fails: a nonzero result (the table names DE_DESTSUBTREE 0x76 for it)",
        "learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shfileoperationa (Return value)",
        "answers 0, and copies nothing"),
    "Requests/ShellFileOperationRefusal.FailsAndDoesNothing/FolderWhereAFileStands": (
        "a folder cannot be copied to a path under an existing file: a nonzero result (the table names DE_FLDDESTISFILE 0x7E)",
        "learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shfileoperationa (Return value)",
        "answers 0, and copies nothing"),
    "ShellLinkTest.HeaderDescribesTheTarget": (
        "the link's header holds the target's attributes, write time and size",
        "[MS-SHLLINK] 2.1 ShellLinkHeader (FileAttributes, WriteTime, FileSize)",
        "writes 0 in all three"),
    "ShellLinkTest.SaveIntoReadOnlyFolderFails": (
        "a file cannot be created in a folder the user may not write: ERROR_ACCESS_DENIED, E_ACCESSDENIED as an HRESULT",
        "learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-createfilea; nf-objidl-ipersistfile-save (storage errors)",
        "running as root, creates the link in the folder whose write bits are off"),
    "ShellLinkTest.SaveWithoutAnyNameIsInvalid": (
        "Save(NULL) saves to the current file if there is one; with none nothing is saved, so the answer is not S_OK",
        "learn.microsoft.com/windows/win32/api/objidl/nf-objidl-ipersistfile-save",
        "answers S_OK before any file was named"),
}

# The profile cases that run once per row of a table: a row per entry.
for _list in ("Sections", "KeysOfTheFirstCopy"):
    DIVERGENCES.update({
        "Lists/ProfileList.ExactFitIsWhole/" + _list: (
            'a list that fits (nSize is its length + 1) is copied whole; the answer counts it without the last NUL',
            GET_PROFILE_STRING + ' (Return value)',
            'cuts it as if it did not fit, and answers nSize - 2'),
        "Lists/ProfileList.OneShortIsCutToNSizeMinusTwoAndStillEndsInTwoNuls/" + _list: (
            'a list cut to fit "is truncated and followed by two null characters"',
            GET_PROFILE_STRING + ' (Return value)',
            'follows the cut name with one NUL only'),
        "Lists/ProfileList.BufferOfTwoOrLessGivesAnEmptyList/" + _list: (
            'with nSize 2 the list is cut to nSize - 2 = 0 characters and two NULs; a NULL key name lists the keys, never the default',
            GET_PROFILE_STRING + ' (lpKeyName, Return value); ' + INI_BLACK_BOX,
            'writes one NUL for the sections, and answers the default cut to "d" for the keys'),
        "Lists/ProfileList.CutListLeavesMoreData/" + _list: (
            'a cut list leaves ERROR_MORE_DATA',
            INI_BLACK_BOX,
            'the last error stays ERROR_SUCCESS'),
    })
for _edit in ("ReplaceKeepsTheFilesKeySpellingAndTheLinesOwnEnding", "NewKeyFollowsTheSectionsLastEntry",
              "NewKeyAfterALastLineWithoutAnEnding", "NewSectionGoesAtTheEndAfterABlankLine",
              "NullValueDeletesTheKey", "NullKeyDeletesTheSectionButNotItsComments"):
    DIVERGENCES["Edits/ProfileEdit.KeepsEveryOtherLineByteForByte/" + _edit] = (
        "a write changes only its own line and keeps every other byte, a new key goes after the section's last "
        "entry, a new section after a blank line",
        INI_BLACK_BOX,
        'rewrites the whole file: blanks around names and after comments cut, every line ended in CR LF, blank '
        'lines and the comments of a deleted section dropped; the last error is left ERROR_ALREADY_EXISTS')
for _ending in ("LastLineEnded", "LastLineWithoutAnEnding", "AlreadyEndsInABlankLine"):
    DIVERGENCES["Endings/ProfileNewSection.FollowsABlankLine/" + _ending] = (
        'a new section is written after a blank line',
        INI_BLACK_BOX,
        'adds no blank line')
