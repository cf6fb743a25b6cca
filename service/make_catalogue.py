#!/usr/bin/env python3
"""Writes catalogue.tsv, the stand-in service's videos. Run once; the output is committed.

Every title and link is made up. A few entries carry the characters that show how the
program treats odd titles: '|', braces, HTML entities, quotes, and Chinese characters
whose GBK second byte is '|' or a brace.
"""
import random
import sys

rng = random.Random(20240601)

PLACES = ["西湖", "黄山", "漓江", "张家界", "九寨沟", "洱海", "鼓浪屿", "长白山", "呼伦贝尔", "青海湖"]
DISHES = [("红烧肉", "braised pork"), ("糖醋排骨", "sweet and sour ribs"), ("西红柿炒鸡蛋", "tomato egg stir-fry"),
          ("酸菜鱼", "pickled fish"), ("葱油拌面", "scallion oil noodles"), ("蛋炒饭", "egg fried rice"),
          ("手工饺子", "handmade dumplings"), ("桂花糕", "osmanthus cake")]
ANIMALS = [("小猫", "cat"), ("柯基", "corgi"), ("仓鼠", "hamster"), ("兔子", "rabbit"), ("鹦鹉", "parrot"),
           ("小狗", "puppy"), ("熊猫", "panda")]
ACTIONS = ["第一次洗澡", "偷吃零食", "追尾巴", "睡懒觉", "拆家现场", "学说话", "晒太阳"]
SKILLS = [("吉他", "guitar"), ("钢琴", "piano"), ("素描", "sketching"), ("书法", "calligraphy"),
          ("围棋", "Go"), ("摄影", "photography"), ("编程", "programming"), ("游泳", "swimming")]
SPORTS = ["篮球", "足球", "乒乓球", "羽毛球", "排球", "滑板"]
SHORTS = ["星河小镇", "云端列车", "纸飞机", "月光书店", "海边的灯塔", "会飞的鲸鱼", "雨天的邮差"]
CITIES = ["Shanghai", "Chongqing", "Hangzhou", "Xi'an", "Chengdu", "Harbin"]
SONGS = ["晚风", "远方的信", "夏日汽水", "Paper Moon", "Blue Window", "城市灯火"]


def chinese(n):
    kind = n % 7
    if kind == 0:
        return f"{rng.choice(PLACES)}风景航拍 第{rng.randint(1, 12)}集"
    if kind == 1:
        return f"{rng.choice(DISHES)[0]}的家常做法"
    if kind == 2:
        return f"萌宠日记：{rng.choice(ANIMALS)[0]}{rng.choice(ACTIONS)}"
    if kind == 3:
        return f"{rng.choice(SKILLS)[0]}入门教程 第{rng.randint(1, 30)}课"
    if kind == 4:
        return f"业余{rng.choice(SPORTS)}联赛精彩集锦"
    if kind == 5:
        return f"动画短片《{rng.choice(SHORTS)}》"
    return f"周末去{rng.choice(PLACES)}，一日游攻略"


def english(n):
    kind = n % 6
    if kind == 0:
        return f"How to make {rng.choice(DISHES)[1]} at home, take {rng.randint(1, 5)}"
    if kind == 1:
        return f"Funny {rng.choice(ANIMALS)[1].capitalize()} Compilation, episode {rng.randint(1, 9)}"
    if kind == 2:
        return f"Learn {rng.choice(SKILLS)[1]} in {rng.choice([5, 10, 15, 20, 30])} minutes"
    if kind == 3:
        return f"Timelapse: {rng.choice(CITIES)} at night #{rng.randint(1, 9)}"
    if kind == 4:
        return f"Morning walk in {rng.choice(CITIES)}, {rng.randint(2, 12)} km"
    return f"Relaxing rain sounds for {rng.randint(1, 10)} hours"


def mixed(n):
    kind = n % 4
    if kind == 0:
        zh, en = rng.choice(ANIMALS)
        return f"{zh}搞笑合集 Funny {en}s Vol.{rng.randint(1, 20)}"
    if kind == 1:
        return f"Vlog #{rng.randint(1, 99)} 周末去{rng.choice(PLACES)}"
    if kind == 2:
        return f"MV《{rng.choice(SONGS)}》Official Video"
    zh, en = rng.choice(SKILLS)
    return f"{zh} {en.upper()} 零基础 Lesson {rng.randint(1, 15)}"


# Titles that show the program's documented handling of odd characters.
SPECIAL = [
    "旅行日记 | 第一站：大理",
    "Cooking Basics | Knife Skills",
    "猫咪 | Cat | 合集",
    "{直播回放} 周末音乐会",
    "Code {snippets} for beginners",
    "数学{趣味}课堂 第3讲",
    "Rock &amp; Roll 吉他教学",
    "Q&amp;A 问答特辑 &#38; 幕后花絮",
    "&lt;Top 10&gt; 旅行目的地",
    "Salt & Pepper 料理教室",
    "\"Hello World\" 编程第一课",
    "東京街頭散步 Vlog",
    "瑋瑋的畫室 第2期",
    "質量檢測實驗室",
    "纜車上的風景",
    "觸手可及的星空",
    "獅子舞表演 新春特輯",
    "漿果採摘日記",
    "憑欄遠眺 東海日出",
]


def video_id_text(length):
    alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    return "".join(rng.choice(alphabet) for _ in range(length))


def link(n):
    site = n % 5
    if site in (0, 1):
        return f"http://v.youku.com/v_show/id_X{video_id_text(12)}.html"
    if site in (2, 3):
        return f"http://www.56.com/u{rng.randint(10, 99)}/v_{video_id_text(8)}.html"
    if n % 3 == 0:
        return f"https://video.example.org/watch/{rng.randint(100000, 999999)}"
    if n % 3 == 1:
        return f"http://vod.example.net/play/{video_id_text(6)}.html"
    # A link carrying percent-escapes, which the program keeps exactly as written.
    return f"https://video.example.org/search/%E8%A7%86%E9%A2%91/{rng.randint(1, 99)}.html"


def main():
    count = 320
    special_at = {7 + i * 16: title for i, title in enumerate(SPECIAL)}
    lines = ["# zeziziv stand-in service catalogue: id, thumbnail kind, duration, link, title.",
             "# Written by service/make_catalogue.py; every title and link is made up."]
    seen = set()
    for n in range(1, count + 1):
        if n in special_at:
            title = special_at[n]
        else:
            title = (chinese, english, mixed)[n % 3](n // 3)
            for _ in range(1000):
                if title not in seen:
                    break
                title = (chinese, english, mixed)[n % 3](rng.randint(0, 99))
            else:
                sys.exit(f"make_catalogue: ran out of distinct titles at entry {n}")
        seen.add(title)
        kind = "png" if n % 3 == 0 else "jpg"
        duration = f"{rng.randint(0, 59):02d}:{rng.randint(0, 59):02d}"
        lines.append(f"{n}\t{kind}\t{duration}\t{link(n)}\t{title}")
    sys.stdout.write("\n".join(lines) + "\n")


main()
