<?xml version="1.0" encoding="UTF-8"?>
<!-- Properties page "Folder": the attributes of the pane's XML file as a table. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>
  <xsl:template match="/">
    <html>
      <head><title>Folder</title></head>
      <body>
        <xsl:apply-templates select="project_folder"/>
      </body>
    </html>
  </xsl:template>
  <xsl:template match="project_folder">
    <h3>Folder</h3>
    <table border="0" cellspacing="2" cellpadding="3">
      <xsl:call-template name="row"><xsl:with-param name="label">Name</xsl:with-param><xsl:with-param name="value" select="@name"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Original name</xsl:with-param><xsl:with-param name="value" select="@original_name"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Fixed folder</xsl:with-param><xsl:with-param name="value"><xsl:choose><xsl:when test="@fixed_folder='Y'">Yes</xsl:when><xsl:otherwise>No</xsl:otherwise></xsl:choose></xsl:with-param></xsl:call-template>
      <xsl:if test="@checklist"><xsl:call-template name="row"><xsl:with-param name="label">Checklist</xsl:with-param><xsl:with-param name="value" select="@checklist"/></xsl:call-template></xsl:if>
    </table>
  </xsl:template>
  <xsl:template name="row">
    <xsl:param name="label"/>
    <xsl:param name="value"/>
    <tr><td bgcolor="#e8eef6"><b><xsl:value-of select="$label"/></b></td><td><xsl:value-of select="$value"/></td></tr>
  </xsl:template>
</xsl:stylesheet>
