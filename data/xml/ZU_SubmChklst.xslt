<?xml version="1.0" encoding="UTF-8"?>
<!-- The checklist of a submitted folder ("ZU_SubmChklst.XML") as the
     "Checklist Information" dialog shows it: the checklist, then each item
     with the files that were submitted for it. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/">
    <html>
      <body style="font-family: sans-serif; font-size: 9pt">
        <xsl:choose>
          <xsl:when test="checklist/checklist_id">
            <p><b><xsl:value-of select="checklist/descr"/></b>
              (<xsl:value-of select="checklist/checklist_id"/>)</p>
            <table border="1" cellspacing="0" cellpadding="3" width="100%">
              <tr><th align="left">Item</th><th align="left">Description</th><th align="left">Files</th></tr>
              <xsl:for-each select="checklist/checklist_item_group/checklist_item">
                <tr>
                  <td><xsl:value-of select="item_id"/></td>
                  <td>
                    <xsl:choose>
                      <xsl:when test="type = 'LABLE'"><b><xsl:value-of select="descr"/></b></xsl:when>
                      <xsl:otherwise><xsl:value-of select="descr"/></xsl:otherwise>
                    </xsl:choose>
                    <xsl:if test="string(customized_information)">
                      <br/><i><xsl:value-of select="customized_information"/></i>
                    </xsl:if>
                  </td>
                  <td>
                    <xsl:for-each select="file_group/file">
                      <xsl:value-of select="file_path"/><br/>
                    </xsl:for-each>
                  </td>
                </tr>
              </xsl:for-each>
            </table>
          </xsl:when>
          <xsl:otherwise>
            <p>This folder was submitted without a checklist.</p>
          </xsl:otherwise>
        </xsl:choose>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
