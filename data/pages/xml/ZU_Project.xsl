<?xml version="1.0" encoding="UTF-8"?>
<!-- Properties page of a project: the profile file of the project as tables. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>
  <xsl:template match="/">
    <html>
      <head><title>Project</title></head>
      <body>
        <xsl:apply-templates select="zuroot/project"/>
      </body>
    </html>
  </xsl:template>
  <xsl:template match="project">
    <h3>Project <xsl:value-of select="reference_no"/></h3>
    <table border="0" cellspacing="2" cellpadding="3">
      <xsl:call-template name="row"><xsl:with-param name="label">Title</xsl:with-param><xsl:with-param name="value" select="profile/title"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Commencement</xsl:with-param><xsl:with-param name="value" select="profile/commence_date"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Completion</xsl:with-param><xsl:with-param name="value" select="profile/complete_date"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Category</xsl:with-param><xsl:with-param name="value" select="profile/category_code_desc"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Classification</xsl:with-param><xsl:with-param name="value" select="profile/classification_code_desc"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Land ownership</xsl:with-param><xsl:with-param name="value" select="profile/land_ownership_code_desc"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Site</xsl:with-param><xsl:with-param name="value" select="profile/site_descr"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Location</xsl:with-param><xsl:with-param name="value" select="profile/location_descr"/></xsl:call-template>
    </table>
    <xsl:if test="profile/lotmkts_group/lotmkts">
      <h4>Land lots</h4>
      <table border="1" cellspacing="0" cellpadding="3">
        <tr><th>Mukim/TS</th><th>Plot</th><th>Lot</th><th>Part lot</th></tr>
        <xsl:for-each select="profile/lotmkts_group/lotmkts">
          <tr><td><xsl:value-of select="mk_ts_code_desc"/></td><td><xsl:value-of select="plot_no"/></td><td><xsl:value-of select="lot_no"/></td><td><xsl:value-of select="part_lot_flag"/></td></tr>
        </xsl:for-each>
      </table>
    </xsl:if>
    <xsl:if test="profile/address_group/address">
      <h4>Addresses</h4>
      <table border="1" cellspacing="0" cellpadding="3">
        <tr><th>Building</th><th>House/Block</th><th>Level</th><th>Unit</th><th>Road</th><th>Postal code</th></tr>
        <xsl:for-each select="profile/address_group/address">
          <tr><td><xsl:value-of select="building_name"/></td><td><xsl:value-of select="house_block_no"/></td><td><xsl:value-of select="level_no"/></td><td><xsl:value-of select="unit_no"/></td><td><xsl:value-of select="road_code_desc"/></td><td><xsl:value-of select="postal_code"/></td></tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>
  <xsl:template name="row">
    <xsl:param name="label"/>
    <xsl:param name="value"/>
    <tr><td bgcolor="#e8eef6"><b><xsl:value-of select="$label"/></b></td><td><xsl:value-of select="$value"/></td></tr>
  </xsl:template>
</xsl:stylesheet>
