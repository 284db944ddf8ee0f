// The document's requests to the service: each runs through the servlet request
// layer with the document's own settings.
#include "DocRequestContext.h"
#include "PalodinDoc.h"
#include "ServletRequester.h"

bool CPalodinDoc::GenerateProjectRefNo(std::string& strProjectRef)
{
    CDocRequestContext context(*this, m_config);
    return CServletRequester(context).GenerateProjectRefNo(strProjectRef);
}

bool CPalodinDoc::RegisterProject(const std::string& strProjectRef, const std::string& strNodeName)
{
    CDocRequestContext context(*this, m_config);
    return CServletRequester(context).RegisterProject(strProjectRef, strNodeName);
}

bool CPalodinDoc::RequestApplicationVersion(bool& bCompatible, bool& bUpgrade)
{
    CDocRequestContext context(*this, m_config);
    return CServletRequester(context).RequestApplicationVersion(bCompatible, bUpgrade);
}
