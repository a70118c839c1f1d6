#!/usr/bin/env python3
"""glyphex against Tesseract on rendered pictures with known text.

Renders the pictures with ImageMagick, runs each program through its own command line on
each picture several times, and prints per picture the median wall time from process start
to finished report, the time ratio (Tesseract / glyphex, above 1 means glyphex is faster)
and the character error rate of both against the known text.

Character error rate: edit distance / reference length, counted on the texts with all
white space removed (Tesseract puts spaces between Chinese characters; glyphex does not).
glyphex lines are read in rows (by box centre), left to right within a row.
Tesseract runs with "-l eng+chi_sim" on every picture, as a tool that does not know the
language of a screenshot would.
"""
import argparse
import json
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
    return pictures


def timed(cmd):
    start = time.perf_counter()
    done = subprocess.run(cmd, capture_output=True, timeout=300)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{cmd[0]} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
    return elapsed, done.stdout.decode("utf-8", errors="replace")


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
    return edit_distance(ref, squeeze(hypothesis)) / max(1, len(ref))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--glyphex", required=True, help="path of the glyphex program")
    parser.add_argument("--work", default="/tmp/glyphex-bench", help="folder for the pictures")
    parser.add_argument("--runs", type=int, default=5, help="runs per program and picture")
    parser.add_argument("--show", action="store_true", help="print what each program read")
    args = parser.parse_args()
    for tool in ("convert", "tesseract"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing: run scripts/setup.sh")

    work = pathlib.Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    pictures = render(work)
    env_note = f"{os.cpu_count()} cores"
    print(f"glyphex vs Tesseract ({args.runs} runs each, median wall time, {env_note})")
    header = f"{'picture':40} {'glyphex ms':>11} {'tesseract ms':>13} {'ratio':>6} " \
             f"{'glyphex CER':>12} {'tesseract CER':>14}"
    print(header)
    print("-" * len(header))
    for name, path, truth in pictures:
        g_times, t_times = [], []
        g_out = t_out = ""
        for _ in range(args.runs):
            t, out = timed([args.glyphex, str(path), "--json"])
            g_times.append(t)
            g_out = glyphex_text(out)
            t, t_out = timed(["tesseract", str(path), "stdout", "-l", "eng+chi_sim"])
            t_times.append(t)
        g_ms = statistics.median(g_times) * 1000
        t_ms = statistics.median(t_times) * 1000
        print(f"{name:40} {g_ms:11.0f} {t_ms:13.0f} {t_ms / g_ms:6.2f} "
              f"{cer(truth, g_out):12.3f} {cer(truth, t_out):14.3f}")
        if args.show:
            print("  glyphex:  ", g_out.replace("\n", " | "))
            print("  tesseract:", " | ".join(l for l in t_out.splitlines() if l.strip()))
    print("ratio = Tesseract time / glyphex time (above 1: glyphex is faster)")


if __name__ == "__main__":
    main()
