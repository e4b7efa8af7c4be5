# What of tests/platform is not built for Windows, in one place, each with its reason.
#
# POSIX-only: cases that test our own machinery (the machine folder, the mapping of paths
# onto the host, loading shared libraries, the layer's internal headers), not a Win32 call.
# A whole file where the file is about such machinery; single cases by their GoogleTest name.
set(tx_posix_only_files
  # the mapping of Windows paths onto the machine folder
  machine/path_map_test.cpp
  # the machine's hive file: its text, damaged files, changes of several processes to it
  advapi32/registry_hive_test.cpp
  # the session boundary between users of one machine folder: Wine has no such boundary
  user32/user_other_user_test.cpp
  # the reader of compiled resource images, which stands in for the loader's resource section
  machine/res_file_test.cpp
  # the accelerator matching inside this layer's TranslateAcceleratorA
  user32/resources_accel_test.cpp
  # several writers of one profile file at once: a guarantee of this layer, not of Windows
  kernel32/profile_writers_test.cpp
  # the Internet module's machinery: the machine's hosts file, the memory bound of a streamed
  # body, libcurl mapped only while a handle needs it
  wininet/internet_machinery_test.cpp
  # broken frames sent straight to this layer's window endpoint, a socket Windows does not have
  user32/user_endpoint_frames_test.cpp
  # the splitting of a command line inside this layer's CreateProcessA
  kernel32/command_line_test.cpp
  # this layer's record of SHChangeNotify calls: Windows keeps none to read
  shell32/shell_notify_log_test.cpp
  # this layer's records of who created each started program, files in the machine's run folder
  kernel32/process_creators_test.cpp
)
set(tx_posix_only_cases
  # this layer refuses the creation flags it does not implement; Windows honours them
  CreateThread.FlagsThisLayerDoesNotImplementAreRefused
  # undocumented; this layer refuses a handle that names no open key
  Registry.RegCloseKeyRefusesWhatIsNoOpenKey
  # undocumented answers of the profile functions that this layer pins
  ProfileRead.ChoicesWhereNothingIsDocumented
  ProfileInt.ChoicesWhereNothingIsDocumented
  ProfileWrite.ChoicesWhereNothingIsDocumented
  # undocumented: LoadResource takes the handles FindResource gave; this layer refuses others
  Resources.LoadResourceRefusesHandlesItDidNotGive
  # undocumented: the last error TranslateAcceleratorA leaves for a handle that is no table
  Resources.TranslateAcceleratorNamesAHandleThatIsNoTable
  # undocumented results of SHFileOperationA for missing sources that this layer pins
  ShellFileOperationTest.MissingSourcesGiveFileNotFoundBeforeAnythingIsDone
  # the host's mode bits and "#!" scripts, which stand in for Windows programs on this layer
  # only (Windows answers to access control lists and runs no scripts); compiled only on POSIX
  CreateProcessTest.UnreadableProgramIsAccessDenied
  CreateProcessTest.ScriptWithoutExecuteBitRunsThroughItsInterpreter
  # undocumented: the error for a value that was never an Internet handle, and whether WinINet
  # follows a 308 redirect by itself; this layer pins ERROR_INVALID_HANDLE and follows it
  InternetTest.ValueThatWasNeverAHandleIsInvalid
  InternetTest.PermanentRedirect308IsFollowed
  # undocumented: a body cut short (a reset, a close before its Content-Length or its last
  # chunk) fails the read in this layer; Wine ends it as a whole body
  InternetTest.BrokenTransfersFailTheRead
  ContentLengthTest.ChunkedBodyIsWholeOnlyWithItsLastChunk
  # this layer's codes for refused requests, and its refusals where Windows moves, renames or
  # documents nothing (a NULL request, which never returns under Wine, and deleting C:\ among them)
  ShellFileOperationTest.RefusalsGiveThisLayersCodes
  # undocumented answers of the shell link objects that this layer pins: the show command stored
  # for SW_SHOW and SW_HIDE, E_INVALIDARG for a save without a name, the folders it offers
  ShellLinkTest.OtherShowCommandsAreStoredAsNormal
  ShellLinkTest.SaveWithoutAnyNameGivesInvalidArg
  ShellFolderTest.OtherFoldersAreNotOffered
  # undocumented: IShellLinkA on the Internet shortcut object (Wine's offers none)
  ShellLinkTest.InternetShortcutTakesLinkSettingsThroughIShellLinkA
)

# Not yet built for Windows: their cases check Win32 calls but still reach into the machine
# folder or POSIX calls for their fixtures. Each leaves this list once its fixtures have a
# Windows form.
set(tx_not_yet_ported_files
)

set(tx_not_yet_ported_cases
)

# Helper programs (tests/helpers) that the Windows cases start.
set(tx_conformance_helpers
  tx_mutex_holder
  tx_sleeper
  tx_starter
  tx_window_host
)
