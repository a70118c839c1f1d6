#!/usr/bin/env python3
"""glyphex against Tesseract, and against an earlier glyphex, on rendered pictures.

Renders the pictures with ImageMagick (nothing is downloaded), runs each program through its
own command line on each picture several times, taking turns (glyphex, Tesseract, glyphex, ...)
so that a machine whose load drifts weighs on both alike, and prints per picture the median
wall time from process start to finished report, the time ratio (Tesseract / glyphex, above 1
means glyphex is faster) and the character error rate of both against the known text.

With --before OTHER_GLYPHEX it also runs that build in the same turns, prints its median and
the ratio, and checks that both builds print the same report byte for byte (JSON and text
report, the run's own time and memory figures masked); any difference ends the run with
status 1.

Character error rate: edit distance / reference length, counted on the texts with all
white space removed (Tesseract puts spaces between Chinese characters; glyphex does not).
glyphex lines are read in rows (by box centre), left to right within a row.
Tesseract runs with "-l eng+chi_sim" on every picture, as a tool that does not know the
language of a screenshot would.
"""
import argparse
import json
import re
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import time

CJK_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
LATIN_FONT = "DejaVu-Sans"

ONE_LINE = ["The quick brown fox jumps over the lazy dog 1234"]
ONE_LINE_ZH = ["截图完成后可以直接提取文字并复制"]

PARAGRAPH = [
    "Vantrix lives in the tray and reacts to a hot key. It freezes",
    "the desktop, lets you select a region, and then copies, saves",
    "or pins it. The selection can be annotated with arrows, text,",
    "numbered markers and blur. Text in the picture can be read and",
    "copied, translated, or searched for, all without leaving the",
    "capture. Recordings of a region are saved as MP4, WebM or GIF.",
]

SCREEN = [
    (34, "Vantrix 项目周报 Weekly Report"),
    (24, "本周完成的工作 Completed this week"),
    (22, "修复了截图工具在多显示器下的坐标问题"),
    (22, "Fixed the capture offset on multi monitor setups"),
    (22, "新增文字识别功能 支持中文和英文混合排版"),
    (22, "Added text recognition for mixed Chinese and English"),
    (24, "下周计划 Plans for next week"),
    (22, "优化启动速度 目标是在两秒内完成加载"),
    (22, "Reduce start up time to under 2 seconds"),
    (22, "编写更多的自动化测试用例"),
    (22, "Write more automated tests for the editor"),
    (20, "状态 Status 进行中 In progress 85%"),
]


def convert(args):
    subprocess.run(["convert", *args], check=True, timeout=120)


def render(work: pathlib.Path):
    pictures = []
    line = work / "one_line.png"
    convert(["-size", "900x70", "xc:white", "-font", LATIN_FONT, "-pointsize", "32",
             "-fill", "black", "-annotate", "+20+48", ONE_LINE[0], line])
    pictures.append(("one line", line, ONE_LINE))

    line_zh = work / "one_line_zh.png"
    convert(["-size", "640x70", "xc:white", "-font", CJK_FONT, "-pointsize", "32",
             "-fill", "black", "-annotate", "+20+48", ONE_LINE_ZH[0], line_zh])
    pictures.append(("one line zh", line_zh, ONE_LINE_ZH))

    para = work / "paragraph.png"
    args = ["-size", "1000x340", "xc:white", "-font", LATIN_FONT, "-pointsize", "24",
            "-fill", "black"]
    for i, text in enumerate(PARAGRAPH):
        args += ["-annotate", f"+30+{50 + i * 48}", text]
    convert(args + [para])
    pictures.append(("paragraph", para, PARAGRAPH))

    screen = work / "screen_1600x900.png"
    args = ["-size", "1600x900", "xc:#1e1f22", "-font", CJK_FONT, "-fill", "#e6e6e6"]
    y = 70
    for size, text in SCREEN:
        args += ["-pointsize", str(size), "-annotate", f"+60+{y}", text]
        y += int(size * 2.6)
    convert(args + [screen])
    pictures.append(("screen 1600x900 zh+en, light on dark", screen, [t for _, t in SCREEN]))

    empty = work / "empty.png"
    convert(["-size", "800x600", "xc:white", empty])
    pictures.append(("empty 800x600", empty, []))
    return pictures


def timed(cmd):
    start = time.perf_counter()
    done = subprocess.run(cmd, capture_output=True, timeout=300)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{cmd[0]} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
    return elapsed, done.stdout.decode("utf-8", errors="replace")


def masked(report: str, picture: str) -> str:
    """A report without what differs from run to run: its time, memory and picture path."""
    report = re.sub(r'"inference_ms": -?\d+', '"inference_ms": <ms>', report)
    report = re.sub(r'"memory_mb": \d+', '"memory_mb": <mb>', report)
    report = re.sub(r"time=-?\d+ms  mem=\d+MB", "time=<ms>ms  mem=<mb>MB", report)
    return report.replace(f" image: {picture}\n", " image: <picture>\n")


def same_reports(new: str, old: str, picture: pathlib.Path) -> bool:
    for args in (["--json"], []):
        _, a = timed([new, str(picture), *args])
        _, b = timed([old, str(picture), *args])
        if masked(a, str(picture)) != masked(b, str(picture)):
            print(f"  REPORTS DIFFER ({' '.join(args) or 'text'}):\n--- before\n{b}--- now\n{a}")
            return False
    return True


def glyphex_text(report: str) -> str:
    lines = json.loads(report)["results"]
    boxes = [(l["box"][1] + l["box"][3] / 2, l["box"][0], l["box"][3], l["text"]) for l in lines]
    boxes.sort()
    rows = []
    for centre, x, h, text in boxes:
        if rows and abs(centre - rows[-1][0]) < h / 2:
            rows[-1][1].append((x, text))
        else:
            rows.append((centre, [(x, text)]))
    return "\n".join(" ".join(t for _, t in sorted(items)) for _, items in rows)


def squeeze(text: str) -> str:
    return "".join(text.split())


def edit_distance(a: str, b: str) -> int:
    prev = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        cur = [i]
        for j, cb in enumerate(b, 1):
            cur.append(min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (ca != cb)))
        prev = cur
    return prev[-1]


def cer(reference: list, hypothesis: str) -> float:
    ref = squeeze("".join(reference))
    if not ref:  # an empty picture: every character read is wrong
        return float(len(squeeze(hypothesis)))
    return edit_distance(ref, squeeze(hypothesis)) / len(ref)


def median_ms(times):
    return statistics.median(times) * 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--glyphex", required=True, help="path of the glyphex program")
    parser.add_argument("--before", help="an earlier glyphex build to compare with")
    parser.add_argument("--work", default="/tmp/glyphex-bench", help="folder for the pictures")
    parser.add_argument("--runs", type=int, default=7, help="runs per program and picture")
    parser.add_argument("--show", action="store_true", help="print what each program read")
    args = parser.parse_args()
    for tool in ("convert", "tesseract"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing: run scripts/setup.sh --bench")

    work = pathlib.Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    pictures = render(work)
    print(f"glyphex vs Tesseract ({args.runs} runs each in turns, median wall time, "
          f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f})")
    header = f"{'picture':40} {'glyphex ms':>11} {'tesseract ms':>13} {'ratio':>6} " \
             f"{'glyphex CER':>12} {'tesseract CER':>14}"
    if args.before:
        header += f" {'before ms':>10} {'before/now':>11}"
    print(header)
    print("-" * len(header))
    differ = False
    for name, path, truth in pictures:
        g_times, t_times, b_times = [], [], []
        g_out = t_out = ""
        for _ in range(args.runs):
            t, out = timed([args.glyphex, str(path), "--json"])
            g_times.append(t)
            g_out = glyphex_text(out)
            t, t_out = timed(["tesseract", str(path), "stdout", "-l", "eng+chi_sim"])
            t_times.append(t)
            if args.before:
                b_times.append(timed([args.before, str(path), "--json"])[0])
        g_ms, t_ms = median_ms(g_times), median_ms(t_times)
        row = f"{name:40} {g_ms:11.0f} {t_ms:13.0f} {t_ms / g_ms:6.2f} " \
              f"{cer(truth, g_out):12.3f} {cer(truth, t_out):14.3f}"
        if args.before:
            b_ms = median_ms(b_times)
            row += f" {b_ms:10.0f} {b_ms / g_ms:11.2f}"
        print(row, flush=True)
        if args.show:
            print("  glyphex:  ", g_out.replace("\n", " | "))
            print("  tesseract:", " | ".join(l for l in t_out.splitlines() if l.strip()))
        if args.before and not same_reports(args.glyphex, args.before, path):
            differ = True
    print("ratio = Tesseract time / glyphex time (above 1: glyphex is faster)")
    if args.before:
        print("before/now = earlier build's time / this build's time; reports "
              + ("DIFFER" if differ else "are the same byte for byte (time, memory masked)"))
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
