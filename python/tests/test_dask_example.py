"""The Dask example on a LocalCluster of several worker processes: a small
tree of real text in several codings, converted to UTF-8 and checked
against Python's own decoding; the report names every file's coding."""
import json
import os
import sys

import pytest

from realtext import encodable_lines, pages

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "examples", "dask"))

distributed = pytest.importorskip("distributed")
import convert_tree  # noqa: E402

TREE = [
    # relative path, Python codec, language, the names the report may give
    ("cn/page.gbk", "gbk", "zh_CN", {"GBK", "GB18030"}),
    ("cn/page.gb2312", "gb2312", "zh_CN", {"GB2312", "GBK", "GB18030"}),
    ("tw/page.big5", "big5", "zh_TW", {"BIG5", "CP950", "BIG5-HKSCS"}),
    ("ja/page.sjis", "cp932", "ja", {"SHIFT_JIS", "CP932"}),
    ("ja/page.eucjp", "euc_jp", "ja", {"EUC-JP"}),
    ("ko/page.euckr", "euc_kr", "ko", {"EUC-KR", "CP949"}),
    ("utf8/page.txt", "utf-8", "zh_CN", {"UTF-8"}),
]


def test_local_cluster_converts_a_tree(tmp_path):
    source, output = tmp_path / "in", tmp_path / "out"
    expected = {}
    for relative, codec, language, _ in TREE:
        text = encodable_lines(pages(language, 60_000), codec)
        if codec == "gbk":
            text += "朱镕基和王喆，堃\n"  # characters GB 2312 lacks
        path = source / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(text.encode(codec))
        expected[relative] = text
    # A file with a bad byte: replaced, counted, the rest kept.
    broken = "中文测试，第二行。\n".encode("gbk") * 200 + b"\xff" + "尾".encode("gbk")
    (source / "cn" / "broken.gbk").write_bytes(broken)

    assert convert_tree.main([str(source), str(output), "--workers", "3"]) == 0

    rows = {json.loads(line)["path"]: json.loads(line)
            for line in (output / "report.jsonl").read_text(encoding="utf-8").splitlines()}
    assert set(rows) == set(expected) | {"cn/broken.gbk"}
    for relative, codec, _, names in TREE:
        assert rows[relative]["coding"] in names, (relative, rows[relative])
        assert rows[relative]["substitutions"] == 0
        assert (output / relative).read_text(encoding="utf-8") == expected[relative]
    assert rows["cn/broken.gbk"]["substitutions"] == 1
    assert (output / "cn" / "broken.gbk").read_text(encoding="utf-8") == \
        broken.decode("gbk", "replace")
