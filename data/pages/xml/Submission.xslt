<?xml version="1.0" encoding="UTF-8"?>
<!-- Properties page "Submission": the attributes of the pane's XML file as a table. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>
  <xsl:template match="/">
    <html>
      <head><title>Submission</title></head>
      <body>
        <xsl:apply-templates select="submission"/>
      </body>
    </html>
  </xsl:template>
  <xsl:template match="submission">
    <h3>Submission</h3>
    <table border="0" cellspacing="2" cellpadding="3">
      <xsl:call-template name="row"><xsl:with-param name="label">Submission number</xsl:with-param><xsl:with-param name="value" select="@number"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Type</xsl:with-param><xsl:with-param name="value" select="@type"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Date</xsl:with-param><xsl:with-param name="value" select="@date"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Submitted by</xsl:with-param><xsl:with-param name="value" select="@by"/></xsl:call-template>
    </table>
  </xsl:template>
  <xsl:template name="row">
    <xsl:param name="label"/>
    <xsl:param name="value"/>
    <tr><td bgcolor="#e8eef6"><b><xsl:value-of select="$label"/></b></td><td><xsl:value-of select="$value"/></td></tr>
  </xsl:template>
</xsl:stylesheet>
