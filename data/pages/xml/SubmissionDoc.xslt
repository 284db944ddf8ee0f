<?xml version="1.0" encoding="UTF-8"?>
<!-- Properties page "Submitted File": the attributes of the pane's XML file as a table. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>
  <xsl:template match="/">
    <html>
      <head><title>Submitted File</title></head>
      <body>
        <xsl:apply-templates select="submission_document"/>
      </body>
    </html>
  </xsl:template>
  <xsl:template match="submission_document">
    <h3>Submitted File</h3>
    <table border="0" cellspacing="2" cellpadding="3">
      <xsl:call-template name="row"><xsl:with-param name="label">Name</xsl:with-param><xsl:with-param name="value" select="@name"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Template</xsl:with-param><xsl:with-param name="value" select="@template"/></xsl:call-template>
      <xsl:if test="@recipient"><xsl:call-template name="row"><xsl:with-param name="label">Recipients</xsl:with-param><xsl:with-param name="value" select="@recipient"/></xsl:call-template></xsl:if>
      <xsl:call-template name="row"><xsl:with-param name="label">Remarks</xsl:with-param><xsl:with-param name="value" select="@comments"/></xsl:call-template>
      <xsl:if test="linked_file"><tr><td bgcolor="#e8eef6" valign="top"><b>Linked files</b></td><td><xsl:for-each select="linked_file"><xsl:value-of select="@name"/><br/></xsl:for-each></td></tr></xsl:if>
    </table>
  </xsl:template>
  <xsl:template name="row">
    <xsl:param name="label"/>
    <xsl:param name="value"/>
    <tr><td bgcolor="#e8eef6"><b><xsl:value-of select="$label"/></b></td><td><xsl:value-of select="$value"/></td></tr>
  </xsl:template>
</xsl:stylesheet>
