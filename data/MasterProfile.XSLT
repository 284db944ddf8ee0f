<?xml version="1.0" encoding="UTF-8"?>
<!--
  Makes a project profile from the PROJECT.XML of an earlier version (its
  rows, table by table): the first row of zu_projectref_table gives the
  reference number (project_ref) and the title (formatted_name); everything
  else the profile holds starts empty, as in a new profile. Element names of
  the file are matched without regard to case.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" version="1.0" encoding="UTF-8" indent="yes"/>

  <xsl:variable name="upper" select="'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"/>
  <xsl:variable name="lower" select="'abcdefghijklmnopqrstuvwxyz'"/>

  <xsl:variable name="row"
      select="/*[translate(local-name(), $upper, $lower) = 'zuroot']
              /*[translate(local-name(), $upper, $lower) = 'table_group']
              /*[translate(local-name(), $upper, $lower) = 'zu_projectref_table'][1]
              /*[1]"/>
  <xsl:variable name="reference"
      select="$row/*[translate(local-name(), $upper, $lower) = 'project_ref'][1]"/>
  <xsl:variable name="title"
      select="$row/*[translate(local-name(), $upper, $lower) = 'formatted_name'][1]"/>

  <xsl:template match="/">
    <xsl:processing-instruction name="xml-stylesheet">type="text/xsl" href="ZU_Project.xsl"</xsl:processing-instruction>
    <xsl:processing-instruction name="filetype">type="MasterProfile"</xsl:processing-instruction>
    <zuroot>
      <authority>
        <id>KTRW</id>
      </authority>
      <project>
        <profile>
          <title><xsl:value-of select="$title"/></title>
          <commence_date/>
          <complete_date/>
          <category_code_desc/>
          <category_code/>
          <classification_code_desc/>
          <classification_code/>
          <land_ownership_code_desc/>
          <land_ownership_code/>
          <lotmkts_group/>
          <address_group/>
          <site_descr/>
          <road_group/>
          <location_descr/>
        </profile>
        <member_group/>
        <reference_no><xsl:value-of select="$reference"/></reference_no>
        <project_type_code>0</project_type_code>
      </project>
    </zuroot>
  </xsl:template>
</xsl:stylesheet>
