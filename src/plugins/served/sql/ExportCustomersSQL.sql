SELECT
  'Y' AS Active,
  c.email AS Name,
  '' AS Salutation,
  c.firstname AS FirstName,
  c.lastname AS LastName,
  CONCAT(c.firstname, ' ', c.lastname) AS CustomerName,
  CONCAT(c.firstname, ' ', c.lastname) AS BillToContact,
  CONCAT(c.firstname, ' ', c.lastname) AS ShipToName,
  a.company AS Company,
  a.address_1 AS BillAddressAddr1,
  a.address_2 AS BillAddressAddr2,
  a.city AS BillAddressCity,
  z.name AS BillAddressState,
  ct.name AS BillAddressCountry,
  a.postcode AS BillAddressPostalCode,
  a.address_1 AS ShipAddressAddr1,
  a.address_2 AS ShipAddressAddr2,
  a.city AS ShipAddressCity,
  z.name AS ShipAddressState,
  ct.name AS ShipAddressCountry,
  a.postcode AS ShipAddressPostalCode,
  c.telephone AS Phone,
  c.fax AS Fax,
  c.email AS Email,
  '' AS WebAddress
FROM /*PREFIX*/customer c
LEFT JOIN /*PREFIX*/address a ON (a.customer_id = c.customer_id)
LEFT JOIN /*PREFIX*/zone z ON (z.zone_id = a.zone_id)
LEFT JOIN /*PREFIX*/country ct ON (a.country_id = ct.country_id)
/*FILTER*/
GROUP BY c.customer_id
ORDER BY c.customer_id
