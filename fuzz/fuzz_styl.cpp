// The "styl" record as it comes from outside: decode keeps only sound runs (sorted, inside
// the text, never more than the record holds), and encode gives records of the exact shape
// (2 + 20 x count bytes, count <= 32767) that decode reads back unchanged.
#include "fuzzsupport.h"

#include "platform/styl.h"

#include <QtEndian>

namespace styl = platform::styl;

namespace {

qsizetype countOf(const QByteArray &record)
{
    return record.size() < 2 ? -1 : qFromBigEndian<qint16>(record.constData());
}

void checkEncoded(const QList<styl::Run> &runs, const QByteArray &record)
{
    const qsizetype n = qMin<qsizetype>(runs.size(), styl::kMaxRuns);
    fuzz::check(countOf(record) == n, "encode: count is the number of runs, at most 32767");
    fuzz::check(record.size() == 2 + styl::kRunSize * n, "encode: size is 2 + 20 x count");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    // Text lengths from none to any, negative ones too.
    const qint32 textLength = in.int32();
    const QByteArray record = in.rest();

    const QList<styl::Run> runs = styl::decode(record, textLength);
    const qsizetype count = countOf(record);
    fuzz::check(runs.size() <= qMax<qsizetype>(0, count), "decode: no more runs than counted");
    fuzz::check(runs.size() <= qMax<qsizetype>(0, (record.size() - 2) / styl::kRunSize),
                "decode: no more runs than the record holds");
    for (qsizetype i = 0; i < runs.size(); ++i) {
        fuzz::check(runs[i].start >= 0 && runs[i].start <= textLength,
                    "decode: every run starts inside the text");
        fuzz::check(i == 0 || runs[i - 1].start <= runs[i].start, "decode: runs are sorted");
    }

    const QByteArray encoded = styl::encode(runs);
    checkEncoded(runs, encoded);
    fuzz::check(styl::decode(encoded, textLength) == runs, "decode(encode(runs)) == runs");

    return 0;
}
