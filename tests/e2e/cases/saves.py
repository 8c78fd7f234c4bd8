"""The save folder and what is in it: the settings file, the system and sub data, the
save slots with their thumbnails and labels, loads."""

import os
import struct

import harness
import savefmt

from cases.common import (BRINGUP, PLACEHOLDER, RESTART, check, check_clean, check_equal, expected_label,
                          scenario, settings_bytes, slot_values)


@scenario
def settings_first_run_in_documents_folder(ctx):
    run = ctx.run("quit\n")
    check_clean(run)
    check_equal(open(os.path.join(harness.save_folder(), "KIRELO.ID"), "rb").read(),
                settings_bytes(40030, 40010, 40020, 16), "settings written on the first run")
    check_equal(sorted(n for n in os.listdir(harness.documents_folder()) if not n.startswith(".")), ["Tessaline"],
                "only our folder in Documents")
    check("ARU_ChangeSoundStatus 0x10000007" in run.calls(), "sound status of the defaults")


@scenario
def stored_settings_apply(ctx):
    stored = settings_bytes(40031, 40011, 40022, 32)
    run = ctx.run("menu 40031\nquit\n", save_files={"KIRELO.ID": stored}, desktop=True)
    check_clean(run)
    check('menu 40031 "全屏显示" checked=1 grayed=0' in run.texts(), "full screen checked")
    check("ARU_ChangeSoundStatus 0x00000002" in run.calls(), "music and voice off")
    check_equal(open(os.path.join(harness.save_folder(), "KIRELO.ID"), "rb").read(), stored, "file kept")


@scenario
def settings_beside_program_on_older_windows(ctx):
    with harness.RegistryValue(r"HKCU\Software\Wine\AppDefaults\kirelo_xp.exe", "Version", "winxp"):
        run = ctx.run("quit\n", program_name="kirelo_xp.exe")
    check_clean(run)
    check_equal(open(os.path.join(run.folder, "KIRELO.ID"), "rb").read(),
                settings_bytes(40030, 40010, 40020, 16), "settings beside the program")
    check(not os.path.exists(os.path.join(harness.documents_folder(), "Tessaline")), "no folder in Documents")


# Variables holding empty strings (six of 0-255, four of 256-4351) make both files
# shorter than files of integers alone; they are read back all the same.
SHORT_STRINGS = [1, 2, 3, 4, 6, 7, 257, 258, 259, 260]
ROUND_TRIP_SCRIPT = """ifvar 100 int 1 goto second
setvar 100 int 1
call 0 none expect int 3
setvar 5 int 42
setvar 255 str "末尾"
setvar 256 int 9
setvar 4351 str "名前"
setvar 4352 int 5
""" + "".join(f'setvar {i} str ""\n' for i in SHORT_STRINGS) + """call 13 int -1
wait var 100 int 2
label second
setvar 100 int 2
setvar 5 int 0
setvar 255 int 0
setvar 256 int 0
setvar 4351 int 0
""" + "".join(f"setvar {i} int 0\n" for i in SHORT_STRINGS) + """call 0 none expect int 0
checkvar 5 int 42
checkvar 100 int 1
checkvar 255 str "末尾"
checkvar 256 int 9
checkvar 4351 str "名前"
checkvar 4352 int 5
""" + "".join(f'checkvar {i} str ""\n' for i in SHORT_STRINGS) + """quit
"""


@scenario
def system_data_round_trip(ctx):
    run = ctx.run(ROUND_TRIP_SCRIPT)
    check_clean(run)
    check("host 0 none -> int 0" in run.texts(), "both files loaded")
    system, sub = harness.save_file("KIRESYS.SAV"), harness.save_file("KIRESUB.SAV")
    check(len(system) < 1280 and len(sub) < 20480, f"files shorter than integers alone: {len(system)}, {len(sub)}")
    packed, difference = savefmt.read_system_file(system)
    check_equal(difference, 0, "trailer is the CRC")
    expected = [0] * 4352
    expected[5], expected[100], expected[255], expected[256], expected[4351] = 42, 1, "末尾", 9, "名前"
    for i in SHORT_STRINGS:
        expected[i] = ""
    check_equal(packed, savefmt.pack(expected[:256]), "variables 0-255 in KIRESYS.SAV (last written at the end)")
    check_equal(savefmt.read_sub_file(sub), savefmt.pack(expected[256:]), "variables 256-4351 in KIRESUB.SAV")


@scenario
def system_data_missing_or_short(ctx):
    for stored, label in ((None, "no files"), (bytes(range(256)) * 4 + bytes(255), "1279 bytes")):
        files = {"KIRESYS.SAV": stored} if stored else None
        run = ctx.run("setvar 5 int 8\ncall 0 none expect int 3\ncheckvar 5 int 8\nquit\n", save_files=files)
        check_clean(run)
        check(not [c for c in run.calls() if c.startswith("ARU_SetExternalVariables")], f"{label}: nothing loaded")
        _, difference = savefmt.read_system_file(harness.save_file("KIRESYS.SAV"))
        check_equal(difference, 0, f"{label}: the next file's trailer is its CRC")


@scenario
def system_data_without_sub_file(ctx):
    system = [0] * 256
    system[5] = 77
    run = ctx.run("call 0 none expect int 2\ncheckvar 5 int 77\nquit\n",
                  save_files={"KIRESYS.SAV": savefmt.system_file(savefmt.pack(system))})
    check_clean(run)
    check_equal([c for c in run.calls() if c.startswith("ARU_SetExternalVariables")],
                ["ARU_SetExternalVariables 0 256 1288 0"], "only the system data handed over")


@scenario
def altered_system_file_difference_carried(ctx):
    system = savefmt.system_file(savefmt.pack([3] * 256), difference=0x1234)
    sub = savefmt.sub_file(savefmt.pack([4] * 4096))
    run = ctx.run("call 0 none expect int 0\ncheckvar 0 int 3\ncheckvar 4351 int 4\nquit\n",
                  save_files={"KIRESYS.SAV": system, "KIRESUB.SAV": sub})
    check_clean(run)
    _, difference = savefmt.read_system_file(harness.save_file("KIRESYS.SAV"))
    check_equal(difference, 0x1234, "difference between trailer and CRC in the next file")


@scenario
def string_in_variable_zero_writes_nothing(ctx):
    run = ctx.run('call 0 none expect int 3\nsetvar 0 str "x"\nquit\n')
    check_clean(run)
    check_equal([harness.save_file("KIRESYS.SAV"), harness.save_file("KIRESUB.SAV")], [None, None], "no files")


@scenario
def early_stop_keeps_the_system_data(ctx):
    # A close, or a return to the title, before the script has read its system data
    # must not write the engine's initial values over the player's files.
    stored = {"KIRESYS.SAV": savefmt.system_file(savefmt.pack([7] * 256)),
              "KIRESUB.SAV": savefmt.sub_file(savefmt.pack([8] * 4096))}
    for script in ("quit\n", "ifvar 100 int 1 goto second\nsetvar 100 int 1\ncall 13 int -1\nwait var 100 int 2\n"
                              "label second\nlog second run\nquit\n"):
        run = ctx.run(script, save_files=stored)
        check_clean(run)
        check(not [c for c in run.calls() if c.startswith("ARU_GetExternalVariables")], "no variables read")
        for name, data in stored.items():
            check_equal(harness.save_file(name), data, name)
    check("log second run" in run.texts(), "the script restarted")


@scenario
def save_slot_from_the_menu(ctx):
    # On a Western system: the label reads right in the menu, its bytes stay code page 932.
    run = ctx.run('setvar 4352 int 103\nsetvar 4353 int 2\nsetvar 9471 str "終わり"\nsend 40207\n'
                  "menu 40107\nmenu 40106\nmenu 40108\ncall 12 int 7\ncall 11 int 7\ncall 14 int 0 expect int 7\n"
                  "quit\n", lang="en_US.UTF-8")
    check_clean(run)
    check("codepage 1252" in run.texts(), "a Western system")
    saved = harness.save_file("KIRE0007.SAV")
    seed, month, week, packed = savefmt.read_slot_file(saved)
    check_equal((month, week), (103, 2), "month and week in the header")
    check_equal(packed, savefmt.pack(slot_values(v4352=103, v4353=2, v9471="終わり")), "variables 4352-9471")
    check_equal(len(saved), 16 + len(packed), "slot file size")
    check(seed != 0, "scrambled")
    picture = harness.save_file("KIRE0007.BMP")
    check_equal(len(picture), 48054, "thumbnail size")
    check_equal(struct.unpack("<ii", picture[18:26]), (160, 100), "width and height in the header")
    check_equal(picture[:2], b"BM", "a bitmap file")
    check(picture[54:] == savefmt.thumbnail_pixels(), "every thumbnail pixel is its screen pixel")
    label = expected_label("KIRE0007.SAV", 103, 2)
    texts = run.texts()
    check(f'menu 40107 "{label}" checked=0 grayed=0' in texts, f"the load item shows {label!r}: {texts}")
    for item in (40106, 40108):
        check(f'menu {item} "{PLACEHOLDER}" checked=0 grayed=0' in texts, f"item {item} keeps its text")
    check(f'host 12 int 7 -> str "{label}"' in texts, "host function 12 gives the label")
    path = [t for t in texts if t.startswith("host 11 ")]
    check(len(path) == 1 and path[0].startswith('host 11 int 7 -> str "C:\\users\\') and
          path[0].endswith('\\Documents\\Tessaline\\Kirelo\\KIRE0007.BMP"'), f"host function 11: {path}")
    saves = run.calls()[len(BRINGUP):]
    check_equal(saves[:4], ["ARU_Suspend", "ARU_GetExternalVariables 4352 5120 1", "ARU_GetScreenSnapshot 1",
                            "ARU_Resume"], "the engine suspended for the save")


@scenario
def a_script_reads_the_label_of_its_own_save(ctx):
    # Slot 4 and autosave 1000 hold older saves, slot 3 the newest of them. A script's
    # save returns once the labels are new: the label it asks for next (host function
    # 12), the newest slot (host function 14) and the menu are those of the file just
    # written.
    old = savefmt.slot_file(savefmt.pack(slot_values(v4352=1, v4353=1)))
    run = ctx.run("setvar 4352 int 6\nsetvar 4353 int 2\n"
                  "call 10 int 4 expect int 0\ncall 12 int 4\ncall 14 int 0 expect int 4\nmenu 40104\n"
                  "setvar 4352 int 107\ncall 10 int -1 expect int 0\ncall 12 int 1001\nquit\n",
                  save_files={"KIRE0004.SAV": old, "KIRE0003.SAV": old, "KIRE1000.SAV": old},
                  save_times={"KIRE0004.SAV": 1_600_000_000, "KIRE0003.SAV": 1_600_000_100,
                              "KIRE1000.SAV": 1_600_000_000})
    check_clean(run)
    texts = run.texts()
    label = expected_label("KIRE0004.SAV", 6, 2)
    check(f'host 12 int 4 -> str "{label}"' in texts, f"host function 12 gives the new label {label!r}: {texts}")
    check(f'menu 40104 "{label}" checked=0 grayed=0' in texts, "the menu shows the new label")
    # The autosave goes to 1001, the lowest number without a file: position 1, after 1000.
    autosave = expected_label("KIRE1001.SAV", 107, 2)
    check(f'host 12 int 1001 -> str "{autosave}"' in texts, f"the autosave's new label {autosave!r}: {texts}")
    saves = [t for t in texts if t in ("call ARU_Suspend", "call ARU_Resume") or t.startswith("host 10 ")]
    check_equal(saves, ["call ARU_Suspend", "call ARU_Resume", "host 10 int 4 -> int 0",
                        "call ARU_Suspend", "call ARU_Resume", "host 10 int -1 -> int 0"], "the saves' order")


@scenario
def load_slot_round_trip(ctx):
    # The first run saves slot 3, changes its variables and loads the slot from the menu;
    # the restarted script pulls the slot in with host function 1.
    run = ctx.run("ifvar 100 int 1 goto second\nsetvar 100 int 1\n"
                  'setvar 4352 int 4\nsetvar 4353 int 1\nsetvar 5000 str "保存"\nsetvar 9471 int -9\n'
                  "call 10 int 3 expect int 0\n"
                  "setvar 4352 int 0\nsetvar 5000 int 0\nsetvar 9471 int 0\n"
                  "send 40104\nlog slot 4 never saved\ncall 1 none expect int -1\n"
                  "log A\npost 40103\nwait var 100 int 2\n"
                  "label second\nsetvar 100 int 2\nlog B\ncall 1 none expect int 0\n"
                  'checkvar 4352 int 4\ncheckvar 5000 str "保存"\ncheckvar 9471 int -9\n'
                  "call 14 int 1 expect int 3\ncall 1 none expect int -1\nquit\n")
    check_clean(run)
    texts = run.texts()
    check("log slot 4 never saved" in texts, "a never-saved slot changed nothing")
    check_equal([t for t in run.between("log A", "log B") if t.startswith("call ")],
                ["call " + c for c in RESTART], "the load restarts the script")
    after = texts[texts.index("log B"):]
    check_equal([t for t in after if t.startswith("call ARU_SetExternalVariables")][:1],
                [f"call ARU_SetExternalVariables 4352 5120 {len(harness.save_file('KIRE0003.SAV')) - 16} 0"],
                "the slot's variables handed to the engine")


@scenario
def autosaves_rotate_and_load_by_position(ctx):
    # 1005 is older than 1002. The script's two autosaves go to 1000 and 1001 (the lowest
    # numbers without a file); then menu position 0 (command 40550) loads the oldest,
    # 1005, and the script's request for position 1 (host function 13) loads 1002.
    older = savefmt.pack(slot_values(v4352=5, v4353=5, v4400=1005))
    newer = savefmt.pack(slot_values(v4352=2, v4353=2, v4400=1002))
    files = {"KIRE1005.SAV": savefmt.slot_file(older), "KIRE1002.SAV": savefmt.slot_file(newer, seed=0)}
    script = ("ifvar 100 int 2 goto third\nifvar 100 int 1 goto second\nsetvar 100 int 1\n"
              "call 10 int -1 expect int 0\ncall 10 int -1 expect int 0\n"
              "post 40550\nwait var 100 int 2\n"
              "label second\nsetvar 100 int 2\ncall 1 none expect int 0\ncheckvar 4400 int 1005\n"
              "call 14 int 1 expect int 1005\ncall 13 int 1001\nwait var 100 int 3\n"
              "label third\nsetvar 100 int 3\ncall 1 none expect int 0\ncheckvar 4400 int 1002\nquit\n")
    run = ctx.run(script, save_files=files, save_times={"KIRE1005.SAV": 1_600_000_000, "KIRE1002.SAV": 1_700_000_000})
    check_clean(run)
    for name in ("KIRE1000.SAV", "KIRE1001.SAV"):
        check(harness.save_file(name) is not None, f"an autosave went to {name}")
    check_equal(sorted(n for n in os.listdir(harness.save_folder()) if n.endswith(".SAV") and n.startswith("KIRE1")),
                ["KIRE1000.SAV", "KIRE1001.SAV", "KIRE1002.SAV", "KIRE1005.SAV"], "autosave files")
    check_equal([t for t in run.texts() if t.startswith("call ARU_StartScript")], ["call ARU_StartScript SYSTEM.ARU"] * 3,
                "two loads")


@scenario
def menu_save_that_cannot_be_written(ctx):
    # A folder where KIRE0007.SAV cannot be replaced: the player is told, the old files stay.
    old_save, old_picture = savefmt.slot_file(savefmt.pack(slot_values(v4352=1, v4353=1))), b"BM old"
    run = ctx.run('post 40207\nanswer "エラー" ok\nlog told\ncall 12 int 7\nquit\n',
                  save_files={"KIRE0007.SAV": old_save, "KIRE0007.BMP": old_picture},
                  save_dirs=["KIRE0007.SAV.tmp"])
    check_clean(run)
    check("box エラー: セーブデータを保存できませんでした" in run.texts(), "the player was told")
    check_equal(harness.save_file("KIRE0007.SAV"), old_save, "the old save")
    check_equal(harness.save_file("KIRE0007.BMP"), old_picture, "the old picture")
    label = expected_label("KIRE0007.SAV", 1, 1)
    check(f'host 12 int 7 -> str "{label}"' in run.texts(), "the old save's label stays")
    texts = run.texts()
    check(texts.index("call ARU_Resume") < texts.index("box エラー: セーブデータを保存できませんでした"),
          "the engine runs again before the box")
