# What an install of VO4 Launcher is, in one place: its names, its files,
# and the registry keys and values it writes. The installer's
# OurInstall.nsh and the program's OurInstall.h (what /check's repair
# writes) are made from it when the build is configured (GenerateInstall.cmake);
# edit this, never them.

set(VO4_APP "VO4Launcher")
set(VO4_PRODUCT "VO4 Launcher")
set(VO4_PUBLISHER "VO4 Launcher developers")

# Names used below and by the installer's script (each a !define there, a
# constant k<Name> in the program).
set(VO4_NAMES
  "APP|${VO4_APP}"
  "PRODUCT|${VO4_PRODUCT}"
  "PUBLISHER|${VO4_PUBLISHER}"
  # Named after the product, so that it never meets another program's.
  "UNINSTALLER|${VO4_APP}-uninstall.exe"
  # What says that a folder holds our install, and whether we made the folder.
  "MARKER|${VO4_APP}.install"
  "PROG_ID|${VO4_APP}.vo4"
  # Where the vo4 key another program had is kept while we hold it, and the
  # value that says how much of it is kept (KEPT_* below).
  "KEPT_VO4_KEY|Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${VO4_APP}\\PreviousVo4"
  "KEPT_MARK|PreviousVo4Saved"
  # The first releases kept only these values of it.
  "KEPT_COMMAND|PreviousVo4Command"
  "KEPT_NAME|PreviousVo4Name"
  "KEPT_ICON|PreviousVo4Icon"
  "CAPABILITIES_KEY|Software\\${VO4_APP}\\Capabilities"
  "REGISTERED_KEY|Software\\RegisteredApplications")
# What KEPT_MARK says: a copy under way, the first releases' values, a
# whole copy.
set(VO4_NUMBERS
  "KEPT_COPYING|0"
  "KEPT_VALUES|1"
  "KEPT_WHOLE|2")

# Our files in an install's folder, in the order they are swapped in (the
# marker last): name | what says it is ours (its version resource's
# InternalName, or "marker": what it holds) | what it is made from (a file
# of the build, "uninstaller" or "marker").
set(VO4_FILES
  "${VO4_APP}.exe|${VO4_APP}|\${EXE}"
  "${VO4_APP}-uninstall.exe|${VO4_APP}-setup|uninstaller"
  "${VO4_APP}.install|marker|marker")

# The keys an install writes and a rollback keeps whole, by the name the
# script gives each: name | path.
set(VO4_KEYS
  "CLASS_KEY|Software\\Classes\\vo4"
  "UNINSTALL_KEY|Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${VO4_APP}"
  "APPLICATION_KEY|Software\\Classes\\Applications\\${VO4_APP}.exe"
  "APP_KEY|Software\\${VO4_APP}"
  "PROG_ID_KEY|Software\\Classes\\${VO4_APP}.vo4")

# Our vo4 command, what a key's open command holds when it starts our
# program, and our icon.
set(VO4_COMMAND "\"{program}\" \"%1\"")
set(VO4_ICON "\"{program}\",0")

# The values an install writes: key (a name above, or a path) | subkey |
# value name (empty: the key's default) | text or number | what it holds |
# who writes it: "both" (the setup, and /check's repair) or "setup" (the
# install's own entry). In what it holds, {program} is the installed
# program's path, {folder} its folder, {version} the version's text; a
# value the repair writes names nothing but {program}.
set(VO4_VALUES
  "CLASS_KEY|||text|URL:VO4 Protocol|both"
  "CLASS_KEY||URL Protocol|text||both"
  "CLASS_KEY|DefaultIcon||text|${VO4_ICON}|both"
  "CLASS_KEY|shell\\open\\command||text|${VO4_COMMAND}|both"
  "UNINSTALL_KEY||DisplayName|text|${VO4_PRODUCT}|setup"
  "UNINSTALL_KEY||DisplayVersion|text|{version}|setup"
  "UNINSTALL_KEY||Publisher|text|${VO4_PUBLISHER}|setup"
  "UNINSTALL_KEY||DisplayIcon|text|${VO4_ICON}|setup"
  "UNINSTALL_KEY||InstallLocation|text|{folder}|setup"
  "UNINSTALL_KEY||UninstallString|text|\"{folder}\\${VO4_APP}-uninstall.exe\"|setup"
  "UNINSTALL_KEY||QuietUninstallString|text|\"{folder}\\${VO4_APP}-uninstall.exe\" /S|setup"
  "UNINSTALL_KEY||NoModify|number|1|setup"
  "UNINSTALL_KEY||NoRepair|number|1|setup"
  # The names Windows and the browsers show, and our place among the
  # default apps for vo4 links.
  "APPLICATION_KEY||FriendlyAppName|text|${VO4_PRODUCT}|both"
  "APPLICATION_KEY|shell\\open\\command||text|${VO4_COMMAND}|both"
  "PROG_ID_KEY|||text|${VO4_PRODUCT} link|both"
  "PROG_ID_KEY|DefaultIcon||text|${VO4_ICON}|both"
  "PROG_ID_KEY|shell\\open\\command||text|${VO4_COMMAND}|both"
  "CAPABILITIES_KEY||ApplicationName|text|${VO4_PRODUCT}|both"
  "CAPABILITIES_KEY||ApplicationDescription|text|Joins a Velvet Orbit 4 server from a vo4:// link|both"
  "CAPABILITIES_KEY|URLAssociations|vo4|text|${VO4_APP}.vo4|both"
  "REGISTERED_KEY||${VO4_APP}|text|Software\\${VO4_APP}\\Capabilities|both")

# Taking vo4 over from another program, as the setup and /check's repair
# both do it: what holds vo4 then is what the uninstall gives back, so it is
# kept whole in place of whatever was kept before (that one was given up
# when the other program took vo4 from us). The steps, in order: "mark" the
# kept copy (KEPT_MARK in our entry) with a number; "drop" a value of our
# entry or a key; "keep" a key whole as another (with no key there, the
# mark goes and nothing is kept); "cut", a test build's step. A mark or a
# copy that fails stops it: nothing is kept.
set(VO4_TAKE_OVER
  # Marked as under way first: a copy cut short is never taken as kept.
  "mark|KEPT_COPYING"
  "cut|copying"
  "drop-value|KEPT_COMMAND"
  "drop-value|KEPT_NAME"
  "drop-value|KEPT_ICON"
  "drop-key|KEPT_VO4_KEY"
  "keep|CLASS_KEY|KEPT_VO4_KEY"
  "mark|KEPT_WHOLE")
