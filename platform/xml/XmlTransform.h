#pragma once
// XSLT over libxslt, locked down: a transform may not write files, create
// folders or use the network, and it reads stylesheets (with their imports
// and includes) and document() files only from folders the caller allows.

#include "XmlDocument.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Transforms `source` with the stylesheet at `stylesheet` and gives the
// serialised result (in the encoding of the stylesheet's xsl:output, UTF-8 by
// default). Parameters are passed as string values, never pasted into
// expressions. False, with `error` filled, when the stylesheet lies outside
// every folder of `allowedRoots` (links resolved), cannot be read or compiled,
// or the transform fails or tries something forbidden.
bool TransformXml(CXmlDocument& source, const std::filesystem::path& stylesheet,
                  const std::vector<std::filesystem::path>& allowedRoots, std::string& output,
                  const XmlValues& parameters = {}, CXmlError* error = nullptr);

// The stylesheet a document names in its <?xml-stylesheet href="..."?>
// instruction (type text/xsl, text/xml or none), resolved against the folder
// of `documentPath`. Nullopt when there is none or it is not a local file
// (an http address, say).
std::optional<std::filesystem::path> FindDocumentStylesheet(const CXmlDocument& document,
                                                            const std::filesystem::path& documentPath);
