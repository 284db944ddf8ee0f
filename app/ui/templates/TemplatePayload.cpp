/*
 * Packs the node ids and file paths of a copy or drag into mime data, and later tells whether a
 * given block is the latest one this object wrote. Each block carries a token and a write number
 * that are compared on reading. GetTreePayloadSeam gives callers the default implementation unless
 * SetTreePayloadSeam has put another in its place.
 */
#include "TemplatePayload.h"

#include <QBuffer>
#include <QDataStream>
#include <QMimeData>
#include <QRandomGenerator>
#include <QUrl>

namespace {

// Bounds of a block we read.
constexpr quint32 kMaxIds = 64000;

class CDefaultSeam final : public CTreePayloadSeam {
public:
    // The random token is drawn once per object, so a block written by another running instance is
    // told apart from our own.
    CDefaultSeam() : m_nToken(QRandomGenerator::system()->generate64()) {}

    QMimeData* Build(int nArea, const std::vector<int>& nodeIds, const std::vector<std::string>& paths) override
    {
        auto* pData = new QMimeData;
        // Each build raises the write number and so outdates the blocks before it: after the third
        // build, a block numbered 2 is refused by ReadOwnCurrent.
        pData->setData(TEMPLATE_PAYLOAD_MIME, WriteTemplatePayloadBlock(nArea, m_nToken, ++m_nWrite, nodeIds));
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        if (!urls.isEmpty())
            pData->setUrls(urls);
        return pData;
    }

    bool ReadOwnCurrent(const QMimeData* pData, int nArea, std::vector<int>* pNodeIds) override
    {
        if (pData == nullptr || !pData->hasFormat(TEMPLATE_PAYLOAD_MIME))
            return false;
        QDataStream in(pData->data(TEMPLATE_PAYLOAD_MIME));
        in.setVersion(QDataStream::Qt_6_0);
        qint32 nBlockArea = 0;
        quint64 nToken = 0;
        quint64 nWrite = 0;
        quint32 nCount = 0;
        in >> nBlockArea >> nToken >> nWrite >> nCount;
        // The count is checked before it is used to reserve memory, so a damaged block cannot ask
        // for a huge allocation.
        if (in.status() != QDataStream::Ok || nBlockArea != nArea || nToken != m_nToken || nWrite != m_nWrite ||
            nCount > kMaxIds)
            return false;
        std::vector<int> ids;
        ids.reserve(nCount);
        for (quint32 i = 0; i < nCount; ++i) {
            qint32 nId = 0;
            in >> nId;
            ids.push_back(nId);
        }
        // Too few bytes set the stream status and leftover bytes fail atEnd, so the length must
        // fit the count exactly. The caller's list is written only after both tests, and stays as
        // it was on failure.
        if (in.status() != QDataStream::Ok || !in.atEnd())
            return false;
        if (pNodeIds != nullptr)
            *pNodeIds = std::move(ids);
        return true;
    }

    bool HoldsBlock(const QMimeData* pData) override
    {
        return pData != nullptr && pData->hasFormat(TEMPLATE_PAYLOAD_MIME);
    }

private:
    std::uint64_t m_nToken;
    std::uint64_t m_nWrite = 0;
};

CTreePayloadSeam* g_pSeam = nullptr;

} // namespace

CTemplateClipboard& CTemplateClipboard::Get()
{
    static CTemplateClipboard clipboard;
    return clipboard;
}

CTreePayloadSeam::~CTreePayloadSeam() = default;

CTreePayloadSeam& GetTreePayloadSeam()
{
    static CDefaultSeam seam;
    return g_pSeam != nullptr ? *g_pSeam : seam;
}

// The pointer is kept without taking ownership, so the object must outlive its use here. Passing
// nullptr brings the default back.
void SetTreePayloadSeam(CTreePayloadSeam* pSeam)
{
    g_pSeam = pSeam;
}

QByteArray WriteTemplatePayloadBlock(int nArea, std::uint64_t nToken, std::uint64_t nWrite,
                                     const std::vector<int>& nodeIds)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream version must stay the same as in ReadOwnCurrent. The header takes 4 + 8 + 8 + 4 =
    // 24 bytes and each id 4 more, so three ids make 36 bytes.
    out.setVersion(QDataStream::Qt_6_0);
    out << qint32(nArea) << quint64(nToken) << quint64(nWrite) << quint32(nodeIds.size());
    for (int nId : nodeIds)
        out << qint32(nId);
    return bytes;
}
