<?xml version="1.0" encoding="UTF-8"?>
<!-- The contacts dialog's preview of one contact: the member of a contact
     document as a table. Every value is written as text. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>

  <xsl:template match="/">
    <html>
      <head><title>Contacts</title></head>
      <body>
        <xsl:apply-templates select="zuroot/members/member[1]"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="member">
    <table border="1" cellspacing="0" cellpadding="3" width="100%">
      <tr>
        <th colspan="2" align="left" bgcolor="#3b6ea8"><font color="#ffffff"><xsl:value-of select="member_name"/></font></th>
      </tr>
      <xsl:call-template name="row">
        <xsl:with-param name="label">
          <xsl:choose>
            <xsl:when test="ic_flag = 'Y'">NRIC No.</xsl:when>
            <xsl:when test="ic_flag = 'N'">Passport No.</xsl:when>
            <xsl:otherwise>Identification</xsl:otherwise>
          </xsl:choose>
        </xsl:with-param>
        <xsl:with-param name="value" select="ic_passport_no"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Country</xsl:with-param>
        <xsl:with-param name="value" select="country"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Firm Name</xsl:with-param>
        <xsl:with-param name="value" select="firm_name"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Designation</xsl:with-param>
        <xsl:with-param name="value" select="designation"/>
      </xsl:call-template>
      <tr>
        <td valign="top"><b>Address</b></td>
        <td>
          <xsl:choose>
            <xsl:when test="address_type_flag = 'F'">
              <xsl:if test="string(house_block_no)"><xsl:value-of select="house_block_no"/><xsl:text> </xsl:text></xsl:if>
              <xsl:value-of select="road_name"/>
              <xsl:if test="string(level_no) or string(unit_no)">
                <br/><xsl:text>#</xsl:text><xsl:value-of select="level_no"/><xsl:text>-</xsl:text><xsl:value-of select="unit_no"/>
              </xsl:if>
              <xsl:if test="string(building_name)"><br/><xsl:value-of select="building_name"/></xsl:if>
              <xsl:if test="string(postal_code)"><br/><xsl:text>Singapore </xsl:text><xsl:value-of select="postal_code"/></xsl:if>
            </xsl:when>
            <xsl:otherwise>
              <xsl:for-each select="address1 | address2 | address3 | address4">
                <xsl:if test="string(.)"><xsl:value-of select="."/><br/></xsl:if>
              </xsl:for-each>
            </xsl:otherwise>
          </xsl:choose>
        </td>
      </tr>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Telephone No.</xsl:with-param>
        <xsl:with-param name="value">
          <xsl:value-of select="tel_no"/>
          <xsl:if test="string(tel_ext_no)"><xsl:text> ext. </xsl:text><xsl:value-of select="tel_ext_no"/></xsl:if>
        </xsl:with-param>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Mobile Phone</xsl:with-param>
        <xsl:with-param name="value" select="mobile_no"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Pager No.</xsl:with-param>
        <xsl:with-param name="value" select="pager_no"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Fax No.</xsl:with-param>
        <xsl:with-param name="value" select="fax_no"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Email Address</xsl:with-param>
        <xsl:with-param name="value" select="email_address1"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Alternate Email Address</xsl:with-param>
        <xsl:with-param name="value" select="email_address2"/>
      </xsl:call-template>
    </table>
  </xsl:template>

  <xsl:template name="row">
    <xsl:param name="label"/>
    <xsl:param name="value"/>
    <tr>
      <td width="35%"><b><xsl:value-of select="$label"/></b></td>
      <td><xsl:value-of select="$value"/></td>
    </tr>
  </xsl:template>
</xsl:stylesheet>
